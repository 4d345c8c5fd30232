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
    // The first half of the stretch's push, from the stretch before the step.
    const double x = line.length - m_restLength;
    link_push(line, -0.5 * dt * Stiffness(line, dt) * x / line.inverseMass);
    m_pushedIn = m_env->GetSpringPass();
}

void CBulletSpring::Damp(double dt)
{
    // The damping of the whole step, taken implicitly so that any amount of it stays stable, on
    // the speed at which the step moves the ends apart: their speeds once every push before the
    // step is given (the springs' first halves, gravity's half along their lines), with the kick
    // of this step's gravity, which Bullet gives them as it moves them. Read from the spring's own
    // push and gravity alone, the speed counted the pull of the other springs on its ends as no
    // motion and that of gravity as motion, and damping moved where a chain rests: two 1 kg weights
    // under a hook on springs of 10 with damping 20, let go at their balance, came to rest 81.7 mm
    // below it.
    LinkLine line;
    if (m_damping <= 0.0 || m_pushedIn != m_env->GetSpringPass() ||
        !link_line(*m_first, m_anchorA, *m_second, m_anchorB, line)) {
        return;
    }
    btVector3 fall(0.0, 0.0, 0.0);
    if (m_first->IsMovable() && line.a->isActive()) {
        fall -= line.a->getGravity();
    }
    if (m_second->IsMovable() && line.b->isActive()) {
        fall += line.b->getGravity();
    }
    const double moving = line.separationSpeed + fall.dot(line.direction) * dt;
    const double damped = moving / (1.0 + dt * m_damping * line.inverseMass);
    link_push(line, (damped - moving) / line.inverseMass);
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
