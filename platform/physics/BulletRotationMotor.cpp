/*
 * A speed motor built as a link on one body. The constructor stores a unit axis in body
 * coordinates and links to the body. SetValue stores the target angular speed and wakes the body.
 * Each PreStep applies a torque impulse that moves the body's angular speed about the axis toward
 * the target by a bounded amount.
 */
#include "platform/physics/BulletRotationMotor.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/BulletBody.h"
#include "platform/physics/BulletKitSettings.h"

CPhysRotationMotor::~CPhysRotationMotor() = default;

CBulletRotationMotor::CBulletRotationMotor() = default;

CBulletRotationMotor::CBulletRotationMotor(CBulletEnvironment& env, CBulletBody& body, const PhysVec3& anchor0,
                                           const PhysVec3& anchor1, double value)
{
    const btVector3 axis = phys_to_bt(anchor1) - phys_to_bt(anchor0);
    // The threshold is on the squared length: anchors nearer than 1e-12 leave the axis zero, and
    // PreStep then does nothing.
    if (axis.length2() > 1e-24) {
        m_axis = axis.normalized();
    }
    Link(env, body, nullptr);
    SetValue(value);
}

CBulletRotationMotor::~CBulletRotationMotor()
{
    Deactivate();
}

bool CBulletRotationMotor::IsActive() const
{
    return IsLinked();
}

void CBulletRotationMotor::SetValue(double value)
{
    // A non-finite target becomes 0; waking the body lets a sleeping body respond to the new
    // target.
    m_value = std::isfinite(value) ? value : 0.0;
    if (IsLinked()) {
        m_first->Wake();
    }
}

void CBulletRotationMotor::PreStep(double dt)
{
    btRigidBody* body = m_first->GetRigidBody();
    if (!m_first->IsMovable() || m_axis.isZero()) {
        return;
    }
    // A sleeping body with target 0 stays asleep; any other target wakes it first.
    if (!body->isActive()) {
        if (m_value == 0.0) {
            return;
        }
        body->activate(true);
    }
    const btVector3 axis = body->getWorldTransform().getBasis() * m_axis;
    // Inverse inertia about the world axis: zero when the body cannot turn about it, and a NaN
    // also fails the test below.
    const double inverseInertia = axis.dot(body->getInvInertiaTensorWorld() * axis);
    if (!(inverseInertia > 0.0)) {
        return;
    }
    // Example: if the acceleration were 10 and dt 0.01, the change is capped at 0.1; with target 5
    // and current speed 4.95, the change is 0.05, and change divided by inverseInertia gives
    // exactly that speed change.
    const double maxChange = kMotorAcceleration * dt;
    const double change = std::clamp(m_value - body->getAngularVelocity().dot(axis), -maxChange, maxChange);
    body->applyTorqueImpulse(axis * (change / inverseInertia));
}
