/*
 * Runs the particles of one system: a fixed pool of records moves between a free ring and a
 * birth-ordered live list, so no update allocates. Each Update first refreshes the placement (the
 * owner's transform plus the emitter's position and rotation), then advances or retires the live
 * records, then spawns new ones at the emission rate. Each spawn samples a point and a direction
 * on the configured shape, placed between the previous and current placement so that births spread
 * along the owner's motion in the frame. The emitter and its system keep links to each other and
 * clear them through ForgetEmitter and DetachSystem.
 */
#include "core/particles/ParticleEmitter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "core/geoms/Geom.h"
#include "core/particles/ParticleSystem.h"
#include "core/solids/Solid.h"
#include "math/Angles.h"
#include "math/Random.h"
#include "geometry/images/CachedImage.h"

namespace {

constexpr float TWO_PI = 6.2831855f;
constexpr float PI = 3.1415927f;

// The surface shape draws surface points until one faces the chosen direction; a geometry whose
// normals never do (or no geometry at all) must not hang the frame.
constexpr int SURFACE_ATTEMPTS = 64;
constexpr float SURFACE_FACING = 0.9f;

// Used for differences and sums computed in 64 bits, so a result beyond the int range saturates
// instead of wrapping.
int clamp_to_int(std::int64_t v)
{
    return int(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

// trunc(s * v) for any int v without overflow.
std::int64_t scaled_draw(int v)
{
    return std::int64_t(std::trunc(double(rand_signed()) * double(v)));
}

// Each channel, alpha included, gets its own draw scaled by its own variation.
Color varied(const Color& base, const Color& variation)
{
    Color c;
    c.red = base.red + rand_signed() * variation.red;
    c.green = base.green + rand_signed() * variation.green;
    c.blue = base.blue + rand_signed() * variation.blue;
    c.alpha = base.alpha + rand_signed() * variation.alpha;
    return c;
}

} // namespace

// The initialiser list relies on m_maximumNumber being declared before m_pool, so the clamped
// count is already set when the array is sized; a negative request gives an empty pool.
CParticleEmitter::CParticleEmitter(CParticleSystem* system, int maximumNumber, const Point& position,
                                   const Point& rotation, CImageRef image, int renderingCode,
                                   int transparent, int shapeCode, int recycle)
    : m_rotation(rotation),
      m_position(position),
      m_system(system),
      m_renderingCode(renderingCode),
      m_transparent(transparent),
      m_recycle(recycle),
      m_shapeCode(shapeCode),
      m_maximumNumber(std::clamp(maximumNumber, 0, PoolLimit)),
      m_pool(new Particle[std::size_t(m_maximumNumber)]),
      m_image(std::move(image))
{
    // The ring starts full, holding every record in pool order, with the head at 0.
    m_free.resize(std::size_t(m_maximumNumber));
    for (int i = 0; i < m_maximumNumber; ++i)
        m_free[std::size_t(i)] = &m_pool[std::size_t(i)];
    m_freeCount = m_free.size();
    m_live.reserve(std::size_t(m_maximumNumber));
    ComputePlacement(m_placement);
    // Previous equals current at first, so the first births are not spread along a motion that
    // never happened.
    m_previousPlacement = m_placement;
}

CParticleEmitter::~CParticleEmitter()
{
    if (m_system)
        m_system->ForgetEmitter(this);
}

void CParticleEmitter::DetachSystem()
{
    m_system = nullptr;
    // Unlinked, the emitter can no longer reach an owner, so it stops spawning and only lets its
    // particles die out.
    m_finishing = 1;
}

void CParticleEmitter::SetSpeed(float speed, float variation)
{
    m_speed = speed;
    m_speedVariation = variation;
}

void CParticleEmitter::SetSizes(float initial, float initialVariation, float end, float endVariation)
{
    m_initialSize = initial;
    m_initialSizeVariation = initialVariation;
    m_endSize = end;
    m_endSizeVariation = endVariation;
}

void CParticleEmitter::SetLifeSpan(int span, int variation)
{
    m_lifeSpan = span;
    m_lifeSpanVariation = variation;
}

void CParticleEmitter::SetWeight(float weight, float variation)
{
    m_weight = weight;
    m_weightVariation = variation;
}

void CParticleEmitter::SetEmission(int emission, int variation)
{
    m_emission = emission;
    m_emissionVariation = variation;
}

void CParticleEmitter::SetColors(const Color& initial, const Color& initialVariation, const Color& end,
                                 const Color& endVariation)
{
    m_initialColor = initial;
    m_initialColorVariation = initialVariation;
    m_endColor = end;
    m_endColorVariation = endVariation;
}

const Particle* CParticleEmitter::GetParticle(int i) const
{
    if (i < 0 || i >= int(m_live.size()))
        return nullptr;
    return m_live[std::size_t(i)];
}

bool CParticleEmitter::Update(int t)
{
    // The first update sees dt = 0 and so spawns nothing.
    if (m_lastTime == -1)
        m_lastTime = t;
    m_previousTime = m_lastTime;
    m_lastTime = t;
    // Computed in 64 bits: with a previous time of INT_MAX and t = INT_MIN the difference
    // saturates instead of wrapping.
    int dt = clamp_to_int(std::int64_t(t) - m_previousTime);

    UpdatePlacement();

    // Advance the living, retire the dead; the survivors keep their birth order.
    std::size_t kept = 0;
    for (Particle* particle : m_live) {
        // IsAlive is judged at the time of the previous Advance, so a particle that dies during
        // this Advance stays listed until the next update.
        if (particle->IsAlive()) {
            particle->Advance(t, dt);
            m_live[kept++] = particle;
        } else if (m_recycle) {
            // Any dead record here implies a non-empty pool, so the modulus is never zero. Without
            // recycle, dead records leave both lists and are never reused.
            m_free[(m_freeHead + m_freeCount) % m_free.size()] = particle;
            ++m_freeCount;
        }
    }
    m_live.resize(kept);

    if (!m_finishing && !m_stopped) {
        // Emission is per second: at 150 and dt = 16, f = 2.4, so 2 are born and 0.4 carries over;
        // the next frame gives 2.8, so 2 more are born and 0.8 carries. A zero or negative f
        // spawns nothing.
        std::int64_t e = std::int64_t(m_emission) + scaled_draw(m_emissionVariation);
        float f = float(dt) * 0.001f * float(e) + m_carried;
        float whole = std::trunc(f);
        m_carried = f - whole;
        // Nothing more can be born in one update than the pool holds.
        std::int64_t n = whole > 0.0f ? std::int64_t(std::min(whole, float(m_maximumNumber))) : 0;
        for (std::int64_t i = 0; i < n; ++i) {
            // The ring is empty whenever the pool is, so this check also protects the modulus
            // below.
            if (m_freeCount == 0 || int(m_live.size()) >= m_maximumNumber)
                break;
            Particle* particle = m_free[m_freeHead];
            m_freeHead = (m_freeHead + 1) % m_free.size();
            --m_freeCount;
            SpawnParticle(*particle, t);
            m_live.push_back(particle);
        }
    }

    // A finishing emitter is done once its last particle has died, stopped or not.
    return !m_finishing || !m_live.empty();
}

// The owner's transform comes first, then the translation, then the rotations about Z, Y and X in
// that order; reordering these calls changes every placement.
void CParticleEmitter::ComputePlacement(Matrix4& out) const
{
    out.SetIdentity();
    if (m_system && m_system->GetOwner())
        m_system->GetOwner()->GetTransform(out);
    out.Translate(m_position);
    out.RotateZ(deg_to_rad(m_rotation.z));
    out.RotateY(deg_to_rad(m_rotation.y));
    out.RotateX(deg_to_rad(m_rotation.x));
}

void CParticleEmitter::UpdatePlacement()
{
    if (m_finishing || !m_system)
        return;
    CSolid* owner = m_system->GetOwner();
    if (!owner || owner->IsFixed())
        return;
    // Only an owner that can move shifts the placement; the old one is kept so that Place can
    // interpolate across the frame.
    m_previousPlacement = m_placement;
    ComputePlacement(m_placement);
}

void CParticleEmitter::SpawnParticle(Particle& particle, int t)
{
    // Start must come before SetLifeSpan, since the death time is counted from the birth time.
    particle.Start(t);

    Point p, d;
    SampleShape(p, d);
    particle.SetPosition(p);

    // The shape gives a direction; scaling it by the drawn speed turns it into units per
    // millisecond.
    d *= m_speed + rand_signed() * m_speedVariation;
    particle.SetVelocity(d);

    particle.SetLifeSpan(clamp_to_int(std::int64_t(m_lifeSpan) + scaled_draw(m_lifeSpanVariation)));

    Color initial = varied(m_initialColor, m_initialColorVariation);
    Color end = varied(m_endColor, m_endColorVariation);
    particle.SetColors(initial, end);

    float initialSize = rand_signed() * m_initialSizeVariation + m_initialSize;
    float endSize = rand_signed() * m_endSizeVariation + m_endSize;
    particle.SetSizes(initialSize, endSize);
}

Point CParticleEmitter::Direction(float pitch, float yaw) const
{
    float p = deg_to_rad(pitch), y = deg_to_rad(yaw);
    // Yaw 0 and pitch 0 give local +z; yaw 90 gives (-1, 0, 0); pitch 90 gives (0, 1, 0).
    Point local(-std::sin(y) * std::cos(p), std::sin(p), std::cos(y) * std::cos(p));
    Point out;
    m_placement.TransformVector(local, out);
    return out;
}

Point CParticleEmitter::RandomDirection() const
{
    float yaw = rand_signed() * m_yawVariation;
    float pitch = rand_signed() * m_pitchVariation;
    return Direction(pitch, yaw);
}

Point CParticleEmitter::Place(const Point& local, float w) const
{
    Point before, now, out;
    // w = 0 yields the previous placement, w = 1 the current one.
    m_previousPlacement.TransformPoint(local, before);
    m_placement.TransformPoint(local, now);
    out.SetLerp(before, now, w);
    return out;
}

void CParticleEmitter::SurfacePoint(Point& q, Point& n) const
{
    CSolid* owner = m_system ? m_system->GetOwner() : nullptr;
    CGeom* geometry = owner ? owner->GetGeometry() : nullptr;
    if (geometry) {
        geometry->GetRandomSurfacePoint(q, n);
    } else {
        q.Set(0.0f, 0.0f, 0.0f);
        // This fallback normal is what the surface shape then compares against the chosen
        // direction.
        n.Set(1.0f, 1.0f, 1.0f);
    }
}

void CParticleEmitter::SampleShape(Point& p, Point& d)
{
    const Point& s = m_scale;
    Point a;
    Point centre;        // radial shapes: the point the direction points away from
    Point normal;        // geometry shape
    bool radial = false;

    switch (m_shapeCode) {
    case PARTICLE_SHAPE_CYLINDER: {
        float phi = rand_unit() * TWO_PI;
        float h = rand_signed();
        a.Set(s.x * std::cos(phi), s.y * std::sin(phi), s.z * h);
        centre.Set(0.0f, 0.0f, a.z);
        radial = true;
        break;
    }
    case PARTICLE_SHAPE_LINE:
        a.Set(s.x * rand_signed(), 0.0f, 0.0f);
        break;
    case PARTICLE_SHAPE_PLANE: {
        float x = s.x * rand_signed();
        float y = s.y * rand_signed();
        a.Set(x, y, 0.0f);
        break;
    }
    case PARTICLE_SHAPE_SPHERE: {
        float theta = rand_unit() * PI;
        float phi = rand_unit() * TWO_PI;
        a.Set(s.x * std::cos(phi) * std::sin(theta), s.y * std::sin(phi),
              s.z * std::cos(phi) * std::cos(theta));
        radial = true;
        break;
    }
    case PARTICLE_SHAPE_CIRCLE: {
        float phi = rand_unit() * TWO_PI;
        a.Set(s.x * std::cos(phi), s.y * std::sin(phi), 0.0f);
        break;
    }
    case PARTICLE_SHAPE_DISC: {
        float phi = rand_unit() * TWO_PI;
        float r = rand_unit();
        a.Set(r * s.x * std::cos(phi), r * s.y * std::sin(phi), 0.0f);
        break;
    }
    case PARTICLE_SHAPE_GEOMETRY: {
        Point q;
        SurfacePoint(q, normal);
        a = q;
        // The point is made relative to the emitter position, and the rotation is cleared for
        // good, so no later placement includes the emitter's rotation.
        a -= m_position;
        m_rotation.Set(0.0f, 0.0f, 0.0f);
        break;
    }
    case PARTICLE_SHAPE_SURFACE: {
        d = RandomDirection();
        Point q, n;
        // Draws until a normal faces the direction chosen first, that is, until the dot product
        // reaches 0.9.
        for (int attempt = 0; attempt < SURFACE_ATTEMPTS; ++attempt) {
            SurfacePoint(q, n);
            if (d.Dot(n) >= SURFACE_FACING)
                break;
        }
        // Past the bound the last point drawn serves.
        a = q;
        m_rotation.Set(0.0f, 0.0f, 0.0f);
        break;
    }
    default: // point and unknown codes
        break;
    }

    // One w serves both the point and the radial centre, so both are placed at the same instant of
    // the frame.
    float w = rand_unit();
    p = Place(a, w);

    switch (m_shapeCode) {
    case PARTICLE_SHAPE_SURFACE:
        break; // found first
    case PARTICLE_SHAPE_GEOMETRY:
        m_placement.TransformVector(normal, d);
        break;
    default:
        if (radial) {
            // The direction is the normalised difference between the placed centre and the point,
            // so it does not depend on the scale.
            d.SetDifference(Place(centre, w), p);
            d.Normalize();
        } else {
            d = RandomDirection();
        }
        break;
    }
}
