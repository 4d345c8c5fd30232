/*
 * Construction links the two bodies, ties their islands and sets the strength; each step, PreStep
 * pushes along the anchors' line by strength times dt, and destruction deactivates the link.
 */
#include "platform/physics/BulletDragActuator.h"

#include <cmath>

#include "platform/physics/BulletBody.h"
#include "platform/physics/BulletLinkMath.h"

CPhysDragActuator::~CPhysDragActuator() = default;

CBulletDragActuator::CBulletDragActuator() = default;

CBulletDragActuator::CBulletDragActuator(CBulletEnvironment& env, CBulletBody& a, const PhysVec3& anchorA,
                                         CBulletBody& b, const PhysVec3& anchorB, double strength)
    : m_anchorA(anchorA), m_anchorB(anchorB)
{
    Link(env, a, &b);
    TieIslands();
    // Called after Link, so that IsLinked holds and a nonzero strength wakes both bodies.
    SetStrength(strength);
}

CBulletDragActuator::~CBulletDragActuator()
{
    Deactivate();
}

bool CBulletDragActuator::IsActive() const
{
    return IsLinked();
}

void CBulletDragActuator::SetStrength(double strength)
{
    // A NaN or infinite strength becomes 0, which makes PreStep push nothing.
    m_strength = std::isfinite(strength) ? strength : 0.0;
    if (IsLinked() && m_strength != 0.0) {
        m_first->Wake();
        m_second->Wake();
    }
}

double CBulletDragActuator::GetStrength() const
{
    return m_strength;
}

void CBulletDragActuator::PreStep(double dt)
{
    LinkLine line;
    // No push when the strength is zero or link_line finds no line.
    if (m_strength == 0.0 || !link_line(*m_first, m_anchorA, *m_second, m_anchorB, line)) {
        return;
    }
    link_push(line, m_strength * dt);
}
