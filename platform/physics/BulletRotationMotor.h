#pragma once

#include "platform/physics/BulletLink.h"
#include "platform/physics/BulletMath.h"

// Drives a body's angular speed about the axis from anchor0 to anchor1 (body coordinates) towards
// the value, in radians per second. The torque is bounded: the speed about the axis changes by at
// most kMotorAcceleration per second, whatever the body's inertia. Anchors that coincide give no
// axis and the motor does nothing.
class CBulletRotationMotor final : public CPhysRotationMotor, public CBulletLink {
public:
    // An inert motor.
    CBulletRotationMotor();
    CBulletRotationMotor(CBulletEnvironment& env, CBulletBody& body, const PhysVec3& anchor0, const PhysVec3& anchor1,
                         double value);
    ~CBulletRotationMotor() override;

    bool IsActive() const override;
    void SetValue(double value) override;

    void PreStep(double dt) override;

private:
    btVector3 m_axis{0.0, 0.0, 0.0};  // unit, body axes; zero for none
    double m_value = 0.0;
};
