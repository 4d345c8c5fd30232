#include "platform/physics/BulletSpring.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/BulletBody.h"
#include "platform/physics/BulletLinkMath.h"

namespace {

double non_negative(double value)
{
    return std::isfinite(value) && value > 0.0 ? value : 0.0;
}

}  // namespace

CPhysSpring::~CPhysSpring() = default;

CBulletSpring::CBulletSpring() = default;

CBulletSpring::CBulletSpring(CBulletEnvironment& env, CBulletBody& a, const PhysVec3& anchorA, CBulletBody& b,
                             const PhysVec3& anchorB, double restLength, double constant, double damping)
    : m_anchorA(anchorA),
      m_anchorB(anchorB),
      m_restLength(non_negative(restLength)),
      m_constant(non_negative(constant)),
      m_damping(non_negative(damping))
{
    Link(env, a, &b);
    WakeBodies();
}

CBulletSpring::~CBulletSpring()
{
    Deactivate();
}

bool CBulletSpring::IsActive() const
{
    return IsLinked();
}

void CBulletSpring::SetRestLength(double length)
{
    m_restLength = non_negative(length);
    WakeBodies();
}

void CBulletSpring::SetConstant(double constant)
{
    m_constant = non_negative(constant);
    WakeBodies();
}

void CBulletSpring::SetDamping(double damping)
{
    m_damping = non_negative(damping);
    WakeBodies();
}

void CBulletSpring::WakeBodies()
{
    if (IsLinked()) {
        m_first->Wake();
        m_second->Wake();
    }
}

void CBulletSpring::PreStep(double dt)
{
    LinkLine line;
    if (!link_line(*m_first, m_anchorA, *m_second, m_anchorB, line)) {
        return;
    }
    // Semi-implicit Euler: the spring force comes from the stretch before the step and Bullet then
    // moves the bodies with the new speed, which keeps an undamped spring's energy over any number
    // of periods. That needs omega * dt below 2; a spring too stiff for the step acts with the
    // stiffness the step can follow (omega * dt = 1), which only changes stretches already far
    // below a millimetre. Damping is taken implicitly, so any amount of it stays stable.
    const double x = line.length - m_restLength;
    const double v = line.separationSpeed;
    const double w = line.inverseMass;
    const double stiffness = std::min(m_constant * w, 1.0 / (dt * dt));  // omega squared
    const double after = (v - dt * stiffness * x) / (1.0 + dt * m_damping * w);
    link_push(line, (after - v) / w);
}
