#include "platform/physics/BulletSpring.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/BulletBody.h"
#include "platform/physics/BulletEnvironment.h"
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
    TieIslands();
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

void CBulletSpring::HoldBodies(const LinkLine& line)
{
    m_env->HoldAlongLine(*m_first, line.direction);
    m_env->HoldAlongLine(*m_second, line.direction);
}

double CBulletSpring::Stiffness(const LinkLine& line, double dt) const
{
    // omega squared, at most what the step can follow (omega * dt = 1).
    return std::min(m_constant * line.inverseMass, 1.0 / (dt * dt));
}

void CBulletSpring::PreStep(double dt)
{
    LinkLine line;
    if (!link_line(*m_first, m_anchorA, *m_second, m_anchorB, line)) {
        return;
    }
    HoldBodies(line);
    // The first half of the stretch's push, from the stretch before the step, and the damping of
    // the whole step, taken implicitly so that any amount of it stays stable. The damping acts on
    // the speed the step moves the bodies with, gravity's part of it included (the half of its
    // kick along the line that the bodies take before the step), so that a weight at rest on a
    // damped spring is at rest where the spring balances its weight.
    const double x = line.length - m_restLength;
    const double v = line.separationSpeed;
    const double w = line.inverseMass;
    btVector3 gravity(0.0, 0.0, 0.0);
    if (m_first->IsMovable()) {
        gravity -= line.a->getGravity();
    }
    if (m_second->IsMovable()) {
        gravity += line.b->getGravity();
    }
    const double fall = 0.5 * gravity.dot(line.direction) * dt;
    const double moving = (v - 0.5 * dt * Stiffness(line, dt) * x + fall) / (1.0 + dt * m_damping * w);
    link_push(line, (moving - fall - v) / w);
    m_pushedIn = m_env->GetSpringPass();
}

void CBulletSpring::PostStep(double dt)
{
    // A body woken during the step (by a body that hit it) had neither half.
    LinkLine line;
    if (m_pushedIn + 1 != m_env->GetSpringPass() || !link_line(*m_first, m_anchorA, *m_second, m_anchorB, line)) {
        return;
    }
    HoldBodies(line);
    // The second half, from the stretch the step reached.
    const double x = line.length - m_restLength;
    link_push(line, -0.5 * dt * Stiffness(line, dt) * x / line.inverseMass);
}
