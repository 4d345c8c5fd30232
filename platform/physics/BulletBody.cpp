/*
 * Wraps one Bullet rigid body. It keeps its own sanitized copies of mass, material and damping and
 * pushes them into Bullet when the body is built or refreshed. Bullet's body sits at the shape's
 * centre, so poses are shifted by that offset on the way in and out. The environment handles world
 * membership, the list of damped bodies and wake-ups, and the body asks it for these as its flags
 * change. After Deactivate, the pose getters answer from the stored last pose.
 */
#include "platform/physics/BulletBody.h"

#include <BulletCollision/CollisionShapes/btCollisionShape.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/BulletEnvironment.h"
#include "platform/physics/BulletKitSettings.h"
#include "platform/physics/BulletLink.h"
#include "platform/physics/BulletRelease.h"
#include "platform/physics/BulletSurface.h"

namespace {

// Infinite or NaN masses become 1.0; any finite value is clamped into kMinMass..kMaxMass.
double sanitize_mass(double mass)
{
    if (!std::isfinite(mass)) {
        return 1.0;
    }
    return std::clamp(mass, kMinMass, kMaxMass);
}

// Zero, negative and non-finite values all become 0.0, which means no damping.
double sanitize_damping(double value)
{
    return std::isfinite(value) && value > 0.0 ? value : 0.0;
}

// Removes every occurrence of value, not only the first.
template <class T>
void erase_value(std::vector<T*>& list, const T* value)
{
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

}  // namespace

BulletBodyShape::BulletBodyShape() = default;
BulletBodyShape::BulletBodyShape(BulletBodyShape&&) noexcept = default;
BulletBodyShape& BulletBodyShape::operator=(BulletBodyShape&&) noexcept = default;
BulletBodyShape::~BulletBodyShape() = default;

// The surface's shape wins when one is set; otherwise the ball shape is used, which may be null.
btCollisionShape* BulletBodyShape::Get() const
{
    return surface ? &surface->GetShape() : ballShape.get();
}

CPhysBody::~CPhysBody() = default;

CPhysCollisionListener::~CPhysCollisionListener() = default;

CBulletBody* bullet_body(CPhysBody& body)
{
    return dynamic_cast<CBulletBody*>(&body);
}

// Sets only the stored state, with neither a Bullet body nor an environment, so the getters answer
// from m_lastPosition and m_lastOrientation. The group id keeps at most its first 8 characters.
CBulletBody::CBulletBody(const PhysTemplate& t, const PhysQuat& orientation, const PhysVec3& position)
    : m_name(t.name), m_groupId(t.groupId.substr(0, 8)), m_fixed(t.fixed), m_mass(sanitize_mass(t.mass))
{
    m_lastOrientation = phys_from_bt(phys_to_bt(orientation));
    if (phys_is_finite(position)) {
        m_lastPosition = position;
    }
}

CBulletBody::CBulletBody(CBulletEnvironment& env, std::uint64_t serial, const PhysTemplate& t, BulletBodyShape shape,
                         const PhysQuat& orientation, const PhysVec3& position)
    : CBulletBody(t, orientation, position)
{
    m_env = &env;
    m_serial = serial;
    m_roughness = t.roughness;
    m_stiffness = t.stiffness;
    m_linearDamping = sanitize_damping(t.linearDamping);
    for (int i = 0; i < 3; ++i) {
        m_angularDamping[i] = sanitize_damping(t.angularDamping[static_cast<size_t>(i)]);
    }
    m_shape = std::move(shape);

    const btTransform pose(phys_to_bt(m_lastOrientation), phys_to_bt(m_lastPosition));
    // A fixed body gets mass 0 and zero inertia, which Bullet treats as static. A movable body
    // scales the shape's unit inertia by its mass: unit inertia (0.4,0.4,0.4) with mass 5 gives
    // (2,2,2).
    btRigidBody::btRigidBodyConstructionInfo info(m_fixed ? 0.0 : m_mass, nullptr, m_shape.Get(),
                                                  m_fixed ? btVector3(0.0, 0.0, 0.0) : m_shape.unitInertia * m_mass);
    // Bullet's damping stays off: the kit applies its own values every step.
    info.m_linearDamping = 0.0;
    info.m_angularDamping = 0.0;
    // Bullet's transform sits at the shape's centre, not at the pose origin. With identity
    // rotation, position (1,0,0) and centre (0,0.5,0), the body starts at (1,0.5,0), and
    // GetPosition subtracts the rotated centre to give (1,0,0) back.
    info.m_startWorldTransform = pose * btTransform(btQuaternion::getIdentity(), m_shape.centre);
    m_rigid = env.GetBodyStore().Make(info);
    m_rigid->setUserPointer(this);
    m_rigid->setSleepingThresholds(kSleepLinearSpeed, kSleepAngularSpeed);
    ApplyMaterial();
    env.RegisterBody(*this);
    env.UpdateDamped(*this);
    AddToWorld();
}

CBulletBody::~CBulletBody()
{
    Deactivate();
}

// Repeat calls return at once, because m_env is cleared at the end. The pose is saved first so the
// getters keep answering after m_rigid is gone.
void CBulletBody::Deactivate()
{
    if (!m_env) {
        return;
    }
    m_lastPosition = GetPosition();
    m_lastOrientation = GetOrientation();
    // Whatever rested on it or leaned on it, asleep or not, is let go (its links wake their other
    // bodies as they go).
    m_env->WakeTouching(*this);
    // This loop ends only if each link's Deactivate removes the link from m_links, as RemoveLink
    // does; the controller loop needs the same of Detach.
    while (!m_links.empty()) {
        m_links.back()->Deactivate();
    }
    while (!m_controllers.empty()) {
        m_controllers.back()->Detach();
    }
    m_listeners.clear();
    m_overlapping.clear();
    m_env->UnregisterBody(*this);
    m_rigid.reset();
    m_env = nullptr;
}

// A sensor is in its own group and meets only movable bodies. A tracked fixed body meets only
// movable ones, while a tracked movable body meets all three groups. If neither flag is set, group
// and mask are 0; when both are set, the sensor case wins.
void CBulletBody::GetWorldFilter(int& group, int& mask) const
{
    group = 0;
    mask = 0;
    if (m_sensor) {
        group = kGroupSensor;
        mask = kGroupMovable;
    } else if (m_tracking) {
        group = m_fixed ? kGroupFixed : kGroupMovable;
        mask = m_fixed ? kGroupMovable : (kGroupMovable | kGroupFixed | kGroupSensor);
    }
}

void CBulletBody::AddToWorld()
{
    // A fixed body that neither tracks collisions nor senses stays out of the world; any other
    // body is queued rather than added at once.
    if (m_fixed && !m_tracking && !m_sensor) {
        return;
    }
    m_env->QueueForWorld(*this);
}

bool CBulletBody::IsActive() const
{
    return m_env != nullptr;
}

const std::string& CBulletBody::GetName() const
{
    return m_name;
}

bool CBulletBody::IsFixed() const
{
    return m_fixed;
}

void CBulletBody::EnableCollisionTracking()
{
    if (!m_env || m_tracking) {
        return;
    }
    m_tracking = true;
    // The filter is read when a body enters the world: one that waits enters with the new one.
    if (m_worldPlace == WorldPlace::Inside) {
        m_env->LeaveWorld(*this);
    }
    // This is a separate check, not an else, so that a body just taken out can be queued again
    // with its new filter in the same call.
    if (m_worldPlace == WorldPlace::Outside) {
        AddToWorld();
    }
    EnableContinuousCollision();
    Wake();
}

void CBulletBody::EnableContinuousCollision()
{
    if (m_fixed || m_sensor) {
        return;
    }
    // Fast small bodies sweep a sphere between steps so that they cannot jump through thin walls.
    m_rigid->setCcdMotionThreshold(0.5 * m_shape.innerRadius);
    // The sweep starts once a step moves the body more than half its inner radius. For example, an
    // inner radius of 0.2 gives a threshold of 0.1 and a swept sphere of 0.16.
    m_rigid->setCcdSweptSphereRadius(0.8 * m_shape.innerRadius);
}

bool CBulletBody::IsCollisionTracking() const
{
    return m_tracking;
}

void CBulletBody::Wake()
{
    if (IsMovable()) {
        m_rigid->activate(true);
    }
}

void CBulletBody::MakeSensor()
{
    if (!m_env || m_sensor) {
        return;
    }
    m_sensor = true;
    // Bullet still reports contacts for the sensor but pushes nothing apart. A zero motion
    // threshold turns the sweep off.
    m_rigid->setCollisionFlags(m_rigid->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    m_rigid->setCcdMotionThreshold(0.0);
    if (m_worldPlace == WorldPlace::Inside) {
        m_env->LeaveWorld(*this);
    }
    if (m_worldPlace == WorldPlace::Outside) {
        AddToWorld();
    }
    m_env->RegisterSensor(*this);
}

std::vector<CPhysBody*> CBulletBody::GetOverlappingBodies() const
{
    return m_overlapping;
}

void CBulletBody::SetPose(const PhysQuat& orientation, const PhysVec3& position)
{
    if (!phys_is_finite(orientation) || !phys_is_finite(position)) {
        return;
    }
    // Without a Bullet body, whether never built or deactivated, the pose is only stored.
    if (!m_rigid) {
        m_lastOrientation = phys_from_bt(phys_to_bt(orientation));
        m_lastPosition = position;
        return;
    }
    const btTransform pose(phys_to_bt(orientation), phys_to_bt(position));
    const btTransform centred = pose * btTransform(btQuaternion::getIdentity(), m_shape.centre);
    // What touched it where it was wakes: a body moved out from under a sleeping one takes its
    // support away (the pairs are still those of the old place until the next step).
    m_env->WakeTouching(*this);
    m_rigid->setWorldTransform(centred);
    // Setting the interpolation transform as well keeps Bullet from blending between the old place
    // and the new one.
    m_rigid->setInterpolationWorldTransform(centred);
    if (m_fixed) {
        // The world renews the bounding boxes of moving bodies only.
        if (m_worldPlace == WorldPlace::Inside) {
            m_env->RenewFixedBox(*m_rigid);
        }
    } else {
        m_rigid->activate(true);
    }
}

PhysVec3 CBulletBody::GetPosition() const
{
    if (!m_rigid) {
        return m_lastPosition;
    }
    const btTransform& t = m_rigid->getWorldTransform();
    return phys_from_bt(t.getOrigin() - t.getBasis() * m_shape.centre);
}

PhysQuat CBulletBody::GetOrientation() const
{
    if (!m_rigid) {
        return m_lastOrientation;
    }
    // No centre correction is needed here, because the centre offset carries no rotation.
    return phys_from_bt(m_rigid->getWorldTransform().getRotation());
}

PhysVec3 CBulletBody::GetAngles() const
{
    return phys_angles_from_quat(GetOrientation());
}

void CBulletBody::GetTransform(double rot[9], double translation[3]) const
{
    // rot is row-major: rot[3*r+c] holds row r, column c.
    const btMatrix3x3 basis(phys_to_bt(GetOrientation()));
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            rot[3 * r + c] = basis[r][c];
        }
    }
    const PhysVec3 p = GetPosition();
    for (int i = 0; i < 3; ++i) {
        translation[i] = p[static_cast<size_t>(i)];
    }
}

PhysVec3 CBulletBody::GetLinearVelocity() const
{
    return m_rigid ? phys_from_bt(m_rigid->getLinearVelocity()) : PhysVec3{0.0, 0.0, 0.0};
}

PhysVec3 CBulletBody::GetAngularVelocity() const
{
    return m_rigid ? phys_from_bt(m_rigid->getAngularVelocity()) : PhysVec3{0.0, 0.0, 0.0};
}

void CBulletBody::AddLinearVelocity(const PhysVec3& v)
{
    // The call is skipped for non-movable bodies and for non-finite input. Otherwise the velocity
    // is added and the body is woken, since Bullet does not move a sleeping body.
    if (!IsMovable() || !phys_is_finite(v)) {
        return;
    }
    m_rigid->setLinearVelocity(m_rigid->getLinearVelocity() + phys_to_bt(v));
    m_rigid->activate(true);
}

void CBulletBody::AddAngularVelocity(const PhysVec3& w)
{
    if (!IsMovable() || !phys_is_finite(w)) {
        return;
    }
    m_rigid->setAngularVelocity(m_rigid->getAngularVelocity() + phys_to_bt(w));
    m_rigid->activate(true);
}

void CBulletBody::SetLinearVelocity(const PhysVec3& v)
{
    if (!IsMovable() || !phys_is_finite(v)) {
        return;
    }
    m_rigid->setLinearVelocity(phys_to_bt(v));
    m_rigid->activate(true);
}

void CBulletBody::SetAngularVelocity(const PhysVec3& w)
{
    if (!IsMovable() || !phys_is_finite(w)) {
        return;
    }
    m_rigid->setAngularVelocity(phys_to_bt(w));
    m_rigid->activate(true);
}

void CBulletBody::ApplyImpulse(const PhysVec3& impulse, const PhysVec3& worldPoint)
{
    if (!IsMovable() || !phys_is_finite(impulse) || !phys_is_finite(worldPoint)) {
        return;
    }
    // Bullet takes the point relative to the centre of mass.
    m_rigid->applyImpulse(phys_to_bt(impulse), phys_to_bt(worldPoint) - m_rigid->getCenterOfMassPosition());
    m_rigid->activate(true);
}

void CBulletBody::ApplyCentralImpulse(const PhysVec3& impulse)
{
    if (!IsMovable() || !phys_is_finite(impulse)) {
        return;
    }
    m_rigid->applyCentralImpulse(phys_to_bt(impulse));
    m_rigid->activate(true);
}

double CBulletBody::GetMass() const
{
    return m_mass;
}

// Only stored here; Refresh hands the new mass to Bullet.
void CBulletBody::SetMass(double mass)
{
    m_mass = sanitize_mass(mass);
}

void CBulletBody::SetMaterial(double roughness, double stiffness)
{
    m_roughness = roughness;
    m_stiffness = stiffness;
}

// Pushes the stored mass and material into Bullet and wakes the body. It does nothing after
// Deactivate.
void CBulletBody::Refresh()
{
    if (!m_rigid) {
        return;
    }
    ApplyMass();
    ApplyMaterial();
    Wake();
}

void CBulletBody::ApplyMass()
{
    // A fixed body keeps Bullet mass 0, whatever m_mass holds.
    if (m_fixed) {
        return;
    }
    m_rigid->setMassProps(m_mass, m_shape.unitInertia * m_mass);
    m_rigid->updateInertiaTensor();
}

void CBulletBody::ApplyMaterial()
{
    // Roughness is the friction coefficient and stiffness the restitution; Bullet multiplies the
    // values of the two bodies in a contact.
    const double friction = std::isfinite(m_roughness) ? std::clamp(m_roughness, 0.0, 100.0) : 0.0;
    // For example, roughness 150 becomes 100, stiffness 1.5 becomes 1, and NaN in either becomes
    // 0.
    const double restitution = std::isfinite(m_stiffness) ? std::clamp(m_stiffness, 0.0, 1.0) : 0.0;
    m_rigid->setFriction(friction);
    m_rigid->setRestitution(restitution);
}

double CBulletBody::GetLinearDamping() const
{
    return m_linearDamping;
}

void CBulletBody::SetLinearDamping(double value)
{
    m_linearDamping = sanitize_damping(value);
    if (m_env) {
        m_env->UpdateDamped(*this);
    }
}

double CBulletBody::GetAngularDamping(int axis) const
{
    // Axes other than 0, 1 and 2 read as 0, meaning no damping.
    return axis >= 0 && axis < 3 ? m_angularDamping[axis] : 0.0;
}

void CBulletBody::SetAngularDamping(int axis, double value)
{
    if (axis >= 0 && axis < 3) {
        m_angularDamping[axis] = sanitize_damping(value);
        if (m_env) {
            m_env->UpdateDamped(*this);
        }
    }
}

bool CBulletBody::IsDamped() const
{
    return m_linearDamping > 0.0 || m_angularDamping[0] > 0.0 || m_angularDamping[1] > 0.0 ||
           m_angularDamping[2] > 0.0;
}

void CBulletBody::ApplyDamping(double dt)
{
    // Only bodies with damping come here (the environment's list of them).
    const bool angular = m_angularDamping[0] > 0.0 || m_angularDamping[1] > 0.0 || m_angularDamping[2] > 0.0;
    // Sleeping bodies are skipped, and their velocities are left untouched.
    if ((m_linearDamping <= 0.0 && !angular) || !IsMovable() || !m_rigid->isActive()) {
        return;
    }
    if (m_linearDamping > 0.0) {
        // The decay is exponential, so the result does not depend on how dt is split: damping 2
        // over dt 0.1 multiplies by exp(-0.2), about 0.819, the same as two steps of 0.05.
        m_rigid->setLinearVelocity(m_rigid->getLinearVelocity() * std::exp(-m_linearDamping * dt));
    }
    if (angular) {
        // The three values act about the body's own axes.
        const btMatrix3x3& basis = m_rigid->getWorldTransform().getBasis();
        // The transposed basis is the inverse rotation, which takes the world angular velocity
        // into the body's axes.
        btVector3 local = basis.transpose() * m_rigid->getAngularVelocity();
        for (int i = 0; i < 3; ++i) {
            local[i] *= std::exp(-m_angularDamping[i] * dt);
        }
        m_rigid->setAngularVelocity(basis * local);
    }
}

void CBulletBody::AddCollisionListener(CPhysCollisionListener* listener)
{
    // Listeners are added only while the body is active; null and duplicate listeners are ignored.
    if (m_env && listener && !HasListener(listener)) {
        m_listeners.push_back(listener);
    }
}

void CBulletBody::RemoveCollisionListener(CPhysCollisionListener* listener)
{
    erase_value(m_listeners, listener);
}

bool CBulletBody::HasListener(const CPhysCollisionListener* listener) const
{
    return std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end();
}

// Moves a point from the pose's frame into the frame of Bullet's body, whose origin is at the
// shape's centre. With centre (0,0.5,0), the point (0,1,0) becomes (0,0.5,0).
btVector3 CBulletBody::ToCentreLocal(const PhysVec3& bodyPoint) const
{
    return phys_to_bt(bodyPoint) - m_shape.centre;
}

void CBulletBody::AddLink(CBulletLink& link)
{
    // Unlike AddController, this does no duplicate check; RemoveLink drops every copy.
    m_links.push_back(&link);
}

void CBulletBody::RemoveLink(CBulletLink& link)
{
    erase_value(m_links, &link);
}

void CBulletBody::AddController(CPhysController& controller)
{
    if (!HasController(&controller)) {
        m_controllers.push_back(&controller);
    }
}

void CBulletBody::RemoveController(CPhysController& controller)
{
    erase_value(m_controllers, &controller);
}

bool CBulletBody::HasController(const CPhysController* controller) const
{
    return std::find(m_controllers.begin(), m_controllers.end(), controller) != m_controllers.end();
}
