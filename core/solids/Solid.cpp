/*
 * A solid keeps its pose, velocities and material in its own fields and mirrors them into a
 * physics-kit body once CreateBody has run; setters update the fields and, when a body exists, the
 * body, while the position and rotation getters first refresh the fields from the body. CreateBody
 * builds a template from the fields and from damping forces, picks a ball or a convex body from
 * the volume, then reapplies velocities, links, forces and collide listeners, including joints of
 * other solids that end at this one. Changing the fixed flag or deleting the volume rebuilds the
 * body: sync from it, DestroyBody, then CreateBody. The solid owns its forces, links, events,
 * volume, particle systems and deformers, and tells its non-owning observers once before it is
 * destroyed.
 */
#include "core/solids/Solid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/events/CollideEvent.h"
#include "core/forces/Damping.h"
#include "core/particles/Deformer.h"
#include "core/events/Event.h"
#include "core/forces/Force.h"
#include "core/geoms/Geom.h"
#include "core/links/Link.h"
#include "core/particles/ParticleSystem.h"
#include "core/events/ProximityEvent.h"
#include "core/Scene.h"
#include "core/solids/SolidObserver.h"
#include "core/forces/SpringForce.h"
#include "core/events/UserEvent.h"
#include "core/volumes/Vol.h"
#include "core/volumes/VolBounding.h"
#include "core/volumes/VolSphere.h"
#include "math/NumberText.h"
#include "platform/physics/PhysicsKit.h"

namespace {

// Pi/180 and its inverse, converting between the stored degrees and the kit's radians.
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;

PhysVec3 to_kit(const Point& p)
{
    return {double(p.x), double(p.y), double(p.z)};
}

// Setters reject a point with any NaN or infinite coordinate, leaving both the stored value and
// the body untouched.
bool finite3(const Point& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// False for a null element or a null name, so a lookup with a null name finds nothing.
bool same_name(const CSceneElement* e, const char* name)
{
    return e && name && std::strcmp(e->GetName(), name) == 0;
}

// Returns the first item whose name matches, or null; the list keeps ownership.
template <class T>
T* find_by_name(const std::vector<std::unique_ptr<T>>& list, const char* name)
{
    for (const auto& item : list) {
        if (same_name(item.get(), name))
            return item.get();
    }
    return nullptr;
}

template <class T>
T* at_index(const std::vector<std::unique_ptr<T>>& list, int i)
{
    // An out-of-range index, negative included, gives null instead of touching the vector.
    if (i < 0 || i >= int(list.size()))
        return nullptr;
    return list[std::size_t(i)].get();
}

// Removes every entry that points at item and hands back ownership; null when the item is not
// listed, and the caller then owns nothing.
template <class T>
std::unique_ptr<T> take_out(std::vector<std::unique_ptr<T>>& list, T* item)
{
    std::unique_ptr<T> taken;
    for (auto it = list.begin(); it != list.end();) {
        if (it->get() == item) {
            if (!taken)
                taken = std::move(*it);
            else
                it->release(); // the same object listed twice: one owner is enough
            // erase returns the next element, so the loop skips nothing after a removal.
            it = list.erase(it);
        } else {
            ++it;
        }
    }
    return taken;
}

} // namespace

CSolid::CSolid(const char* name, CScene* scene) : m_scene(scene)
{
    m_kind = KIND_SOLID;
    SetName(name);
}

CSolid::~CSolid()
{
    // Forces, links and events, which were applied to the body or listen on it, are cleared before
    // the body; the body goes before the volume whose kit surface it may have been built from.
    TellObserversGoing();
    m_forces.clear();
    m_links.clear();
    m_events.clear();
    DeleteParticleSystems();
    m_template.reset();
    m_body.reset();
    DeleteDeformers();
    m_volume.reset();
}

// --- attributes

std::string CSolid::GetAttribute(const std::string& name)
{
    if (name == "fixed")
        return m_fixed ? "1" : "0";
    if (name == "mass")
        return text_format_f(m_mass);
    if (name == "stiffness")
        return text_format_f(m_stiffness);
    if (name == "roughness")
        return text_format_f(m_roughness);
    // Position and rotation go through the getters, so with a body they report its current pose,
    // not the last stored value.
    if (name == "position")
        return GetPosition().ToString();
    if (name == "rotation")
        return GetRotation().ToString();
    // Velocities are the last stored values; nothing is read back from the body.
    if (name == "velocity")
        return m_velocity.ToString();
    if (name == "angularVelocity")
        return m_angularVelocity.ToString();
    // Without geometry a default-constructed box is reported.
    if (name == "boundingBox")
        return GetGeometry() ? GetGeometry()->GetBoundingBox().ToString() : BoundingBox().ToString();
    return CSceneObject::GetAttribute(name);
}

// --- body parameters

void CSolid::SetMass(float m)
{
    // The kit never sees a mass that is not positive and finite: the last valid one stays.
    if (!(m > 0.0f) || !std::isfinite(m))
        return;
    // Stored even without a body; CreateBody later copies it into the template.
    m_mass = m;
    if (m_body) {
        m_body->SetMass(m);
        m_body->Refresh();
    }
}

void CSolid::SetFixed(bool fixed)
{
    unsigned char f = fixed ? 1 : 0;
    // An unchanged flag returns early, avoiding a needless rebuild.
    if (f == m_fixed)
        return;
    m_fixed = f;
    if (m_template && m_body) {
        // The pose is copied out before the body goes, so the new body starts where the old one
        // was; without a body only the flag changes and the next CreateBody reads it.
        SyncFromBody();
        DestroyBody();
        CreateBody();
    }
}

void CSolid::SetStiffness(float s)
{
    if (!std::isfinite(s))
        return;
    m_stiffness = s;
    if (m_template && m_body) {
        // The template is kept in step with the field, and the body is given both material values
        // together.
        m_template->stiffness = s;
        m_body->SetMaterial(m_roughness, m_stiffness);
        m_body->Refresh();
    }
}

void CSolid::SetRoughness(float r)
{
    if (!std::isfinite(r))
        return;
    m_roughness = r;
    if (m_template && m_body) {
        m_template->roughness = r;
        m_body->SetMaterial(m_roughness, m_stiffness);
        m_body->Refresh();
    }
}

// --- pose

void CSolid::WrapAngle(float& angle)
{
    // Example: 540.5 splits into 540 and 0.5, fmod gives 180, so 180.5, then the step below gives
    // -179.5; -190 stays -190 after fmod and becomes 170.
    if (std::fabs(angle) > 180.0f) {
        float whole = std::trunc(angle);
        float frac = angle - whole;
        angle = std::fmod(whole, 360.0f) + frac;
    }
    if (angle > 180.0f)
        angle -= 360.0f;
    if (angle < -180.0f)
        angle += 360.0f;
}

PhysQuat CSolid::KitOrientation() const
{
    float a[3] = {m_rotation.x, m_rotation.y, m_rotation.z};
    for (float& v : a)
        WrapAngle(v);
    // For example a stored 370 degrees wraps to 10 and is passed as about 0.1745 radians.
    return phys_quat_from_angles(a[0] * kDegToRad, a[1] * kDegToRad, a[2] * kDegToRad);
}

void CSolid::SetPosition(const Point& p)
{
    if (!finite3(p))
        return;
    m_position = p;
    // The body's own orientation, not the stored angles: those are refreshed only when read.
    if (m_body)
        MoveBody(m_body->GetOrientation(), to_kit(m_position));
}

void CSolid::MoveBody(const PhysQuat& orientation, const PhysVec3& position)
{
    // Moving a body is no push: it keeps its speed and spin.
    const PhysVec3 velocity = m_body->GetLinearVelocity();
    const PhysVec3 spin = m_body->GetAngularVelocity();
    // Velocities are read before SetPose and written back after it.
    m_body->SetPose(orientation, position);
    m_body->SetLinearVelocity(velocity);
    m_body->SetAngularVelocity(spin);
}

Point CSolid::GetPosition()
{
    // Not const: reading overwrites both the stored position and the stored rotation from the
    // body.
    if (m_body)
        SyncFromBody();
    return m_position;
}

void CSolid::SetRotation(const Point& degrees)
{
    if (!finite3(degrees))
        return;
    m_rotation = degrees;
    // The body's own position, not the stored one: that is refreshed only when read.
    if (m_body)
        MoveBody(KitOrientation(), m_body->GetPosition());
}

Point CSolid::GetRotation()
{
    if (m_body)
        SyncFromBody();
    return m_rotation;
}

void CSolid::SyncFromBody()
{
    if (!m_body)
        return;
    PhysVec3 p = m_body->GetPosition();
    m_position.Set(float(p[0]), float(p[1]), float(p[2]));
    PhysVec3 a = m_body->GetAngles();
    // Kit angles are in radians (pi/2 is stored as 90) and are not wrapped here.
    m_rotation.Set(float(a[0] * kRadToDeg), float(a[1] * kRadToDeg), float(a[2] * kRadToDeg));
}

void CSolid::SetVelocity(const Point& v)
{
    if (!finite3(v))
        return;
    m_velocity = v;
    // Only the stored value is replaced; with a body, calling this twice with v adds 2v to the
    // body's velocity.
    if (m_body)
        m_body->AddLinearVelocity(to_kit(v));
}

void CSolid::SetAngularVelocity(const Point& w)
{
    if (!finite3(w))
        return;
    if (m_body) {
        // The previously stored spin is taken off before the new one is added, so the body's spin
        // changes by the difference: stored (0,0,1) and new (0,0,3) add (0,0,2).
        m_body->AddAngularVelocity({-double(m_angularVelocity.x), -double(m_angularVelocity.y),
                                    -double(m_angularVelocity.z)});
        m_body->AddAngularVelocity(to_kit(w));
    }
    // Updated only after the subtraction above, which needs the old value; without a body only
    // this stores it.
    m_angularVelocity = w;
}

void CSolid::GetTransform(Matrix4& out)
{
    if (!m_body)
        return;
    double rot[9], t[3];
    m_body->GetTransform(rot, t);
    // The kit's 3x3 rotation is row-major; Matrix4 is filled column-major (index 4 * column +
    // row), with the translation in elements 12 to 14 and a bottom row of 0 0 0 1.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.m[4 * c + r] = float(rot[3 * r + c]);
    out.m[12] = float(t[0]);
    out.m[13] = float(t[1]);
    out.m[14] = float(t[2]);
    out.m[3] = out.m[7] = out.m[11] = 0.0f;
    out.m[15] = 1.0f;
}

// --- body

void CSolid::BuildVolumeShape()
{
    // A plain sphere volume needs no kit shape, since CreateBody makes a kit ball from its radius.
    if (m_volume && !m_volume->IsKind(KIND_VOL_SPHERE))
        m_volume->BuildKitShape(this);
}

void CSolid::CreateBody()
{
    // Runs only once per body: an existing template or body, or a missing scene or environment,
    // returns at once, so DestroyBody must come first for a rebuild.
    if (!m_scene || m_template || m_body || !m_scene->GetEnvironment())
        return;
    CPhysEnvironment* env = m_scene->GetEnvironment();

    auto t = std::make_unique<PhysTemplate>();
    t->roughness = m_roughness;
    t->stiffness = m_stiffness;
    t->mass = m_mass;
    t->name = GetName();
    t->fixed = m_fixed != 0;
    // Damping values are filled in only for movable solids.
    if (!m_fixed) {
        t->linearDamping = 0.0;
        t->angularDamping = {0.0, 0.0, 0.0};
        CDamping* solidDamping = nullptr;
        // The solid's own damping force wins over every global one, and only the first on the
        // solid is used.
        for (const auto& f : m_forces) {
            if (f->IsKind(KIND_DAMPING_SOLID_FORCE)) {
                solidDamping = dynamic_cast<CDamping*>(f.get());
                break;
            }
        }
        auto write = [&](const CDamping* d) {
            t->linearDamping = d->GetLinearKitValue();
            double a = d->GetAngularKitValue();
            t->angularDamping = {a, a, a};
        };
        if (solidDamping) {
            write(solidDamping);
        } else {
            // Without one, every global damping force is written in turn, so the last in the
            // scene's list decides.
            for (int i = 0; i < m_scene->GetGlobalForceCount(); ++i) {
                CForce* f = m_scene->GetGlobalForce(i);
                if (f && f->IsKind(KIND_DAMPING_FORCE))
                    if (auto* d = dynamic_cast<CDamping*>(f))
                        write(d);
            }
        }
    }
    // The template outlives creation: SetStiffness and SetRoughness edit it, and together with the
    // body it marks a built solid for SetFixed and DeleteVolume.
    m_template = std::move(t);

    PhysQuat orientation = KitOrientation();
    PhysVec3 position = to_kit(m_position);

    // A sphere, directly or inside a bounding volume of type BSPHERE, becomes a kit ball of its
    // radius, which is given a default-constructed orientation instead of the stored angles.
    const CVolSphere* sphere = nullptr;
    if (m_volume && m_volume->IsKind(KIND_VOL_SPHERE))
        sphere = static_cast<const CVolSphere*>(m_volume.get());
    else if (m_volume && m_volume->IsKind(KIND_VOL_BOUNDING)) {
        auto* bounding = static_cast<CVolBounding*>(m_volume.get());
        if (bounding->GetBoundingType() == CVolBounding::BSPHERE && bounding->GetInner() &&
            bounding->GetInner()->IsKind(KIND_VOL_SPHERE))
            sphere = static_cast<const CVolSphere*>(bounding->GetInner());
    }

    if (sphere) {
        m_body = env->CreateBall(*m_template, sphere->GetRadius(), PhysQuat(), position);
        if (m_body)
            m_body->EnableCollisionTracking();
    } else if (m_volume && m_volume->GetKitSurface()) {
        m_body = env->CreateConvexBody(*m_template, m_volume->GetKitSurface(), orientation, position);
        if (m_body)
            m_body->EnableCollisionTracking();
    } else {
        // No volume or no surface: a unit ball with no collision tracking.
        m_body = env->CreateBall(*m_template, 1.0, orientation, position);
    }
    if (!m_body)
        return;
    m_body->Wake();

    // The stored velocities come on top of the new body's (zero) velocities.
    SetVelocity(m_velocity);
    // Added directly, not through SetAngularVelocity, which would first take off a stored spin the
    // new body never had.
    m_body->AddAngularVelocity(to_kit(m_angularVelocity));

    // Links and forces are set up again against the new body, so this must follow its creation.
    for (const auto& link : m_links)
        link->CreateConstraint();
    for (const auto& f : m_forces) {
        // A fixed solid applies only its spring forces; a movable one applies all of them.
        if (f->IsKind(KIND_SPRING_FORCE) || !m_fixed)
            f->Apply();
    }
    for (const auto& e : m_events) {
        if (e->GetEventType() == EVENT_COLLIDE)
            static_cast<CCollideEvent*>(e.get())->AttachListener();
    }
    // Springs and links of other solids that end at this one; no scan when the scene has none,
    // so that loading many solids stays linear.
    for (int i = 0; m_scene->MayHaveJoints() && i < m_scene->GetSolidCount(); ++i) {
        CSolid* other = m_scene->GetSolid(i);
        // A pair of fixed solids needs no joint, so the other solid is skipped when both are
        // fixed.
        if (!other || other == this || (other->IsFixed() && IsFixed()))
            continue;
        for (const auto& f : other->m_forces) {
            if (f->IsKind(KIND_SPRING_FORCE) && static_cast<CSpringForce*>(f.get())->GetTarget() == this)
                f->Apply();
        }
        for (const auto& link : other->m_links) {
            if (link->GetTarget() == this)
                link->CreateConstraint();
        }
    }
}

void CSolid::DestroyBody()
{
    // The kit drops the body's listeners with it; the events make new ones for the next body.
    for (const auto& e : m_events) {
        if (e->GetEventType() == EVENT_COLLIDE)
            static_cast<CCollideEvent*>(e.get())->DetachListener();
    }
    // Resetting the template as well lets CreateBody run again, since it returns early while
    // either exists.
    m_body.reset();
    m_template.reset();
}

// --- forces

void CSolid::AddForce(std::unique_ptr<CForce> force)
{
    if (!force)
        return;
    // Springs are counted as joints with the scene, other forces are not; every added link is
    // counted.
    if (m_scene && force->IsKind(KIND_SPRING_FORCE))
        m_scene->CountJoint();
    m_forces.push_back(std::move(force));
}

std::unique_ptr<CForce> CSolid::RemoveForce(CForce* force)
{
    // Null when the force is not listed; the caller owns what is returned.
    return take_out(m_forces, force);
}

CForce* CSolid::FindForce(const char* name) const
{
    return find_by_name(m_forces, name);
}

CForce* CSolid::GetForce(int i) const
{
    return at_index(m_forces, i);
}

// --- links

void CSolid::AddLink(std::unique_ptr<CLink> link)
{
    if (!link)
        return;
    if (m_scene)
        m_scene->CountJoint();
    m_links.push_back(std::move(link));
}

std::unique_ptr<CLink> CSolid::RemoveLink(CLink* link)
{
    return take_out(m_links, link);
}

CLink* CSolid::FindLink(const char* name) const
{
    return find_by_name(m_links, name);
}

CLink* CSolid::GetLink(int i) const
{
    return at_index(m_links, i);
}

// --- volume

void CSolid::SetVolume(std::unique_ptr<CVol> volume)
{
    // Replacing destroys the previous volume; an existing body is not rebuilt, so the new volume
    // only takes effect at the next CreateBody.
    m_volume = std::move(volume);
    if (m_volume)
        m_volume->SetOwner(this);
}

CVol* CSolid::FindVolume(const char* name) const
{
    // The solid holds at most one volume, so at most one can match.
    return same_name(m_volume.get(), name) ? m_volume.get() : nullptr;
}

void CSolid::DeleteVolume()
{
    m_volume.reset();
    // What collides goes with the volume: a body made from it is made again as a solid without a
    // volume has it (the kit's plain ball, which meets nothing), where it is and moving as it
    // moves, and what rested on it falls.
    if (!m_template || !m_body)
        return;
    SyncFromBody();
    // Velocities are read before DestroyBody and restored on the new body, overriding the stored
    // ones that CreateBody applied.
    const PhysVec3 velocity = m_body->GetLinearVelocity();
    const PhysVec3 spin = m_body->GetAngularVelocity();
    DestroyBody();
    CreateBody();
    if (m_body) {
        m_body->SetLinearVelocity(velocity);
        m_body->SetAngularVelocity(spin);
    }
}

// --- particle systems

void CSolid::AddParticleSystem(std::unique_ptr<CParticleSystem> system)
{
    if (!system)
        return;
    system->SetOwner(this);
    m_particleSystems.push_back(std::move(system));
}

std::unique_ptr<CParticleSystem> CSolid::RemoveParticleSystem(CParticleSystem* system)
{
    return take_out(m_particleSystems, system);
}

CParticleSystem* CSolid::GetParticleSystem(int i) const
{
    return at_index(m_particleSystems, i);
}

CParticleSystem* CSolid::FindParticleSystem(const char* name) const
{
    return find_by_name(m_particleSystems, name);
}

void CSolid::DeleteParticleSystems()
{
    // Moved out first so the member is empty while owners are cleared; clear() gives the
    // moved-from vector a known empty state, and the systems die with the local vector.
    std::vector<std::unique_ptr<CParticleSystem>> systems = std::move(m_particleSystems);
    m_particleSystems.clear();
    for (auto& s : systems)
        s->SetOwner(nullptr);
}

// --- deformers

void CSolid::AddDeformer(std::unique_ptr<CDeformer> deformer)
{
    if (!deformer)
        return;
    deformer->SetOwner(this);
    m_deformers.push_back(std::move(deformer));
}

std::unique_ptr<CDeformer> CSolid::RemoveDeformer(CDeformer* deformer)
{
    return take_out(m_deformers, deformer);
}

CDeformer* CSolid::GetDeformer(int i) const
{
    return at_index(m_deformers, i);
}

CDeformer* CSolid::FindDeformer(const char* name) const
{
    return find_by_name(m_deformers, name);
}

void CSolid::DeleteDeformers()
{
    // Same order as for particle systems: the member is emptied before each owner is cleared.
    std::vector<std::unique_ptr<CDeformer>> deformers = std::move(m_deformers);
    m_deformers.clear();
    for (auto& d : deformers)
        d->SetOwner(nullptr);
}

// --- events

void CSolid::AddEvent(std::unique_ptr<CEvent> event)
{
    if (!event)
        return;
    // The flag is only ever set here; TakeEvent recomputes it after a removal.
    if (event->IsUserEvent())
        m_hasUserEvents = 1;
    m_events.push_back(std::move(event));
}

// Takes the event out of the list (handed back) and recomputes the user-event flag.
std::unique_ptr<CEvent> CSolid::TakeEvent(CEvent* event)
{
    std::unique_ptr<CEvent> taken = take_out(m_events, event);
    m_hasUserEvents = 0;
    for (const auto& e : m_events) {
        if (e->IsUserEvent())
            m_hasUserEvents = 1;
    }
    return taken;
}

CEvent* CSolid::FindEvent(const char* name)
{
    return find_by_name(m_events, name);
}

CEvent* CSolid::GetEvent(int i) const
{
    return at_index(m_events, i);
}

std::string CSolid::GetKeyEventScript(int eventType, int virtualKey, int character)
{
    std::string script;
    for (const auto& e : m_events) {
        // Only user events of the given type that match the key contribute, each appending one
        // call, so several matches give their calls in list order.
        if (e->GetEventType() != eventType || !e->IsUserEvent())
            continue;
        if (!static_cast<CUserEvent*>(e.get())->MatchesKey(virtualKey, character))
            continue;
        script += FormatScriptCall({e->GetHandler(), GetName(), e->GetName()});
    }
    return script;
}

std::string CSolid::GetMouseEventScript(int eventType, int x, int y)
{
    std::string script;
    for (const auto& e : m_events) {
        // Unlike key scripts, any event of the type counts, user event or not, and the coordinates
        // are passed as extra arguments.
        if (e->GetEventType() != eventType)
            continue;
        script += FormatScriptCall({e->GetHandler(), GetName(), e->GetName(), text_format_d(x), text_format_d(y)});
    }
    return script;
}

// --- proximity states

int CSolid::GetProximityState(CProximityEvent* event)
{
    // A first query records the event as 2 (not yet known), so later SetProximityState calls have
    // an entry to update.
    if (!event)
        return 2;
    for (const auto& entry : m_proximityStates) {
        if (entry.first == event)
            return entry.second;
    }
    m_proximityStates.emplace_back(event, 2);
    return 2;
}

void CSolid::SetProximityState(CProximityEvent* event, int state)
{
    // Only an existing entry changes: an event never queried through GetProximityState gets no
    // state here.
    for (auto& entry : m_proximityStates) {
        if (entry.first == event)
            entry.second = state;
    }
}

void CSolid::ForgetProximityTarget(CProximityEvent* event)
{
    // Removes every entry for the event, duplicates included.
    m_proximityStates.erase(std::remove_if(m_proximityStates.begin(), m_proximityStates.end(),
                                           [event](const auto& entry) { return entry.first == event; }),
                            m_proximityStates.end());
}

void CSolid::AddObserver(CSolidObserver& observer)
{
    const std::size_t slot = observer.m_observerSlot;
    // The observer's slot is its index in this list; if that index already holds it, it is
    // registered and a second add is ignored.
    if (slot < m_observers.size() && m_observers[slot] == &observer)
        return;
    observer.m_observerSlot = m_observers.size();
    m_observers.push_back(&observer);
}

void CSolid::RemoveObserver(CSolidObserver& observer)
{
    const std::size_t slot = observer.m_observerSlot;
    if (slot >= m_observers.size() || m_observers[slot] != &observer)
        return;
    // Swap with the last and pop: removing slot 1 of 4 moves the observer from slot 3 into slot 1
    // and updates its slot so later lookups still find it.
    m_observers[slot] = m_observers.back();
    m_observers[slot]->m_observerSlot = slot;
    m_observers.pop_back();
}

void CSolid::TellObserversGoing()
{
    // One at a time: an observer told may deregister others (a spring going with a link's solid).
    while (!m_observers.empty()) {
        CSolidObserver* observer = m_observers.back();
        // Popped before the call, so an observer that removes itself finds its slot out of range
        // or held by another and does nothing.
        m_observers.pop_back();
        observer->OnSolidGoing(*this);
    }
}
