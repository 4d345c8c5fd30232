#pragma once

#include <cstdint>

#include "platform/physics/BulletLink.h"
#include "platform/physics/BulletLinkMath.h"
#include "platform/physics/BulletMath.h"

// A spring between two anchors (body coordinates). It changes the bodies' speeds along the line
// between the anchors as the force -constant * (length - rest length) - damping * (speed of
// separation) would over the step. The stretch term acts explicitly, half before the step from
// the stretch there and half after it from the stretch reached (the velocity Verlet scheme), so
// that an undamped spring keeps its energy and swings as far as it was let go, with the
// stiffness capped at what the step can follow; the damping term acts implicitly just before the
// step, once every push before it is given, on the speed the step moves the ends apart with, so
// that stiff or heavily damped springs on light bodies stay stable and no damping moves where a
// chain rests. Gravity's kick along the line is split the same way around the step
// (CBulletEnvironment), so that a weight let go at rest at its balance stays there.
class CBulletSpring final : public CPhysSpring, public CBulletLink {
public:
    // An inert spring.
    CBulletSpring();
    CBulletSpring(CBulletEnvironment& env, CBulletBody& a, const PhysVec3& anchorA, CBulletBody& b,
                  const PhysVec3& anchorB, double restLength, double constant, double damping);
    ~CBulletSpring() override;

    bool IsActive() const override;
    void SetRestLength(double length) override;
    void SetConstant(double constant) override;
    void SetDamping(double damping) override;

    void PreStep(double dt) override;
    void Damp(double dt) override;
    void PostStep(double dt) override;

private:
    void WakeBodies();
    // Tells the environment the line the spring acts along on its bodies.
    void HoldBodies(const LinkLine& line);
    double Stiffness(const LinkLine& line, double dt) const;

    PhysVec3 m_anchorA{0.0, 0.0, 0.0};
    PhysVec3 m_anchorB{0.0, 0.0, 0.0};
    double m_restLength = 0.0;
    double m_constant = 0.0;
    double m_damping = 0.0;
    // The spring pass in which the half before the step was given: the half after it follows
    // only that one.
    std::uint64_t m_pushedIn = 0;
};
