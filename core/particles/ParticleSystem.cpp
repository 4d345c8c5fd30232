/*
 * Holds the settings of a ParticleSystem element, reports them as text through GetAttribute and
 * turns the keyword texts into the emitter's codes. It also runs the emitter's life cycle. The
 * emitter is made lazily, with its pool charged to the owner's scene first, and is configured from
 * the settings. It is held until the renderer takes it, and the two sides unlink each other when
 * either one is destroyed.
 */
#include "core/particles/ParticleSystem.h"

#include <algorithm>

#include "core/Scene.h"
#include "core/particles/ParticleEmitter.h"
#include "core/solids/Solid.h"
#include "math/NumberText.h"
#include "geometry/images/CachedImage.h"

CParticleSystem::CParticleSystem(const char* name)
{
    m_kind = KIND_PARTICLE_SYSTEM;
    SetDefaults();
    SetName(name);
}

CParticleSystem::~CParticleSystem()
{
    if (m_emitter) {
        if (m_heldEmitter) {
            // Never handed over: it goes with the system, without calling back.
            m_emitter->m_system = nullptr;
            m_heldEmitter.reset();
        } else {
            m_emitter->DetachSystem();
        }
        m_emitter = nullptr;
    }
    if (m_owner)
        m_owner->RemoveParticleSystem(this).release();
}

void CParticleSystem::SetDefaults()
{
    // Emission counts particles per second, and speed is in units per millisecond (0.0015 is 1.5
    // per second). The "billboard" rendering maps to squares, and the "additiv" blending is not
    // transparent.
    m_emission = 150;
    m_emissionVariation = 0;
    m_emitterShape = "point";
    m_endColor.Set(1.0f, 1.0f, 1.0f, 1.0f);
    m_endColorVariation.Set(0.0f, 0.0f, 0.0f, 0.0f);
    m_endOpacity = 0.0f;
    m_endOpacityVariation = 0.0f;
    m_endSize = 0.02f;
    m_endSizeVariation = 0.0f;
    m_initialColor.Set(1.0f, 1.0f, 1.0f, 1.0f);
    m_initialColorVariation.Set(0.0f, 0.0f, 0.0f, 0.0f);
    m_initialOpacity = 1.0f;
    m_initialOpacityVariation = 0.0f;
    m_initialSize = 0.1f;
    m_initialSizeVariation = 0.0f;
    m_lifeSpan = 1500;
    m_lifeSpanVariation = 0;
    m_maximumNumber = 500;
    m_particleRendering = "billboard";
    m_particleBlending = "additiv";
    m_pitchVariation = 20.0f;
    m_position.Set(0.0f, 0.0f, 0.0f);
    m_rotation.Set(0.0f, 0.0f, 0.0f);
    m_scale.Set(1.0f, 1.0f, 1.0f);
    m_speed = 0.0015f;
    m_speedVariation = 0.0f;
    m_stopped = 0;
    m_particleTexture.clear();
    m_weight = 0.0f;
    m_weightVariation = 0.0f;
    m_yawVariation = 20.0f;
}

std::string CParticleSystem::GetAttribute(const std::string& name)
{
    if (name == "emission")
        return text_format_d(m_emission);
    if (name == "emissionVariation")
        return text_format_d(m_emissionVariation);
    if (name == "emitterShape")
        return m_emitterShape;
    if (name == "endColor")
        return m_endColor.ToString();
    if (name == "endColorVariation")
        return m_endColorVariation.ToString();
    if (name == "endOpacity")
        return text_format_f(m_endOpacity);
    if (name == "endOpacityVariation")
        return text_format_f(m_endOpacityVariation);
    if (name == "endSize")
        return text_format_f(m_endSize);
    if (name == "endSizeVariation")
        return text_format_f(m_endSizeVariation);
    if (name == "initialColor")
        return m_initialColor.ToString();
    if (name == "initialColorVariation")
        return m_initialColorVariation.ToString();
    if (name == "initialOpacity")
        return text_format_f(m_initialOpacity);
    if (name == "initialOpacityVariation")
        return text_format_f(m_initialOpacityVariation);
    if (name == "initialSize")
        return text_format_f(m_initialSize);
    if (name == "initialSizeVariation")
        return text_format_f(m_initialSizeVariation);
    if (name == "lifeSpan")
        return text_format_d(m_lifeSpan);
    if (name == "lifeSpanVariation")
        return text_format_d(m_lifeSpanVariation);
    if (name == "maximumNumber")
        return text_format_d(m_maximumNumber);
    if (name == "particleRendering")
        return m_particleRendering;
    if (name == "particleBlending")
        return m_particleBlending;
    if (name == "pitchVariation")
        return text_format_f(m_pitchVariation);
    if (name == "position")
        return m_position.ToString();
    if (name == "rotation")
        return m_rotation.ToString();
    if (name == "scale")
        return m_scale.ToString();
    if (name == "speed")
        return text_format_f(m_speed);
    if (name == "speedVariation")
        return text_format_f(m_speedVariation);
    // The text is inverted: a running system (stopped 0) reports "1".
    if (name == "state")
        return m_stopped == 0 ? "1" : "0";
    if (name == "particleTexture")
        return m_particleTexture;
    if (name == "weight")
        return text_format_f(m_weight);
    if (name == "weightVariation")
        return text_format_f(m_weightVariation);
    if (name == "yawVariation")
        return text_format_f(m_yawVariation);
    // Any other name falls through to the base element.
    return CSceneElement::GetAttribute(name);
}

int CParticleSystem::ShapeCode(const std::string& keyword)
{
    // Compared exactly: "Sphere" is not a sphere.
    if (keyword == "cylinder")
        return PARTICLE_SHAPE_CYLINDER;
    if (keyword == "line" || keyword == "linear")
        return PARTICLE_SHAPE_LINE;
    if (keyword == "plane" || keyword == "planar")
        return PARTICLE_SHAPE_PLANE;
    if (keyword == "sphere")
        return PARTICLE_SHAPE_SPHERE;
    if (keyword == "circle")
        return PARTICLE_SHAPE_CIRCLE;
    if (keyword == "disc")
        return PARTICLE_SHAPE_DISC;
    if (keyword == "geometry")
        return PARTICLE_SHAPE_GEOMETRY;
    if (keyword == "surface")
        return PARTICLE_SHAPE_SURFACE;
    // Unknown or empty keywords fall back to the point shape.
    return PARTICLE_SHAPE_POINT;
}

int CParticleSystem::RenderingCode(const std::string& keyword)
{
    if (keyword == "point")
        return PARTICLE_RENDER_POINTS;
    if (keyword == "line")
        return PARTICLE_RENDER_LINES;
    // Anything but "point" or "line", "billboard" included, renders as squares.
    return PARTICLE_RENDER_SQUARES;
}

bool CParticleSystem::IsTransparentBlending(const std::string& keyword)
{
    return keyword == "transparent";
}

int CParticleSystem::GetShapeCode() const
{
    return ShapeCode(m_emitterShape);
}

int CParticleSystem::GetRenderingCode() const
{
    return RenderingCode(m_particleRendering);
}

bool CParticleSystem::IsTransparent() const
{
    return IsTransparentBlending(m_particleBlending);
}

CParticleEmitter* CParticleSystem::GetEmitter()
{
    // Once the scene has refused the pool, no further creation is tried, and every call returns
    // null.
    if (!m_emitter && !m_poolRefused) {
        CreateEmitter();
        ConfigureEmitter();
    }
    return m_emitter;
}

std::unique_ptr<CParticleEmitter> CParticleSystem::TakeEmitter()
{
    GetEmitter();
    // Moving out leaves m_emitter set but m_heldEmitter null, which is how IsEmitterTaken tells a
    // taken emitter apart. A second call, or a refused pool, returns null.
    return std::move(m_heldEmitter);
}

void CParticleSystem::CreateEmitter()
{
    // The pool is charged to the owner's scene before it is made, and goes back with the emitter.
    CWorkCharge charge;
    // Without an owner or a scene nothing is charged, and the emitter is made anyway.
    if (CScene* scene = m_owner ? m_owner->GetScene() : nullptr) {
        // Clamped exactly as the emitter constructor clamps it, so the charge matches the number
        // of records made.
        const int pool = std::clamp(m_maximumNumber, 0, CParticleEmitter::PoolLimit);
        const std::string name = GetName() ? GetName() : "";
        charge = scene->GetLimits().ChargeParticles(pool, "the particle system \"" + name + "\"");
        // A partial grant counts as a refusal: the charge is dropped at return, and no emitter is
        // made.
        if (charge.Work() != pool) {
            m_poolRefused = true;
            return;
        }
    }
    m_heldEmitter = std::make_unique<CParticleEmitter>(
        this, m_maximumNumber, m_position, m_rotation, m_textureImage, GetRenderingCode(),
        IsTransparent() ? 1 : 0, GetShapeCode(), 1);
    m_heldEmitter->HoldCharge(std::move(charge));
    m_emitter = m_heldEmitter.get();
}

CParticleEmitter* CParticleSystem::ConfigureEmitter()
{
    CParticleEmitter* e = m_emitter;
    if (!e)
        return nullptr;
    e->SetYawVariation(m_yawVariation);
    e->SetPitchVariation(m_pitchVariation);
    e->SetSpeed(m_speed, m_speedVariation);
    e->SetSizes(m_initialSize, m_initialSizeVariation, m_endSize, m_endSizeVariation);
    e->SetLifeSpan(m_lifeSpan, m_lifeSpanVariation);
    e->SetWeight(m_weight, m_weightVariation);
    e->SetEmission(m_emission, m_emissionVariation);
    e->SetScale(m_scale);
    // The opacities are the colours' alpha.
    Color initial = m_initialColor;
    // For example, an initial colour with alpha 1 and an initial opacity of 0.5 gives the
    // particles an initial alpha of 0.5.
    initial.alpha = m_initialOpacity;
    Color initialVariation = m_initialColorVariation;
    initialVariation.alpha = m_initialOpacityVariation;
    Color end = m_endColor;
    end.alpha = m_endOpacity;
    Color endVariation = m_endColorVariation;
    endVariation.alpha = m_endOpacityVariation;
    e->SetColors(initial, initialVariation, end, endVariation);
    e->SetStopped(m_stopped != 0);
    return e;
}

void CParticleSystem::ForgetEmitter(CParticleEmitter* emitter)
{
    // A call from an emitter other than the current one is ignored.
    if (m_emitter != emitter)
        return;
    m_emitter = nullptr;
    // Normally the renderer's emitter. Should a held one be deleted from outside, the holder
    // must not delete it a second time.
    (void)m_heldEmitter.release();
}
