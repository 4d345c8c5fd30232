/*
 * Pulls a point of the solid's body towards a target through a fixed kit ball placed at the target
 * and a drag actuator joining the two. Setters store their values and rebuild through Apply only
 * once an actuator exists, so values set before the first Apply are all picked up by it. The
 * stored strength is the negated intensity.
 */
#include "core/forces/DragForce.h"

#include "core/Scene.h"
#include "core/solids/Solid.h"
#include "math/NumberText.h"
#include "platform/physics/PhysicsKit.h"

CDragForce::CDragForce(CScene* scene) : CSolidForce(scene)
{
    m_kind = KIND_DRAG_FORCE;
}

CDragForce::~CDragForce()
{
    // The actuator was built on the anchor ball, so it is released first; default member
    // destruction would free the ball first.
    m_actuator.reset();
    m_anchorBall.reset();
}

std::string CDragForce::GetAttribute(const std::string& name)
{
    if (name == "dragPoint")
        return m_dragPoint.ToString();
    if (name == "intensity")
        return text_format_f(-m_strength);
    if (name == "targetPoint")
        return m_targetPoint.ToString();
    return CSolidForce::GetAttribute(name);
}

void CDragForce::SetDragPoint(const Point& p)
{
    m_dragPoint = p;
    if (m_actuator)
        Apply();
}

void CDragForce::SetTargetPoint(const Point& p)
{
    m_targetPoint = p;
    if (m_actuator && m_anchorBall)
        Apply();
}

void CDragForce::SetIntensity(float i)
{
    m_strength = -i;
    if (m_actuator)
        m_actuator->SetStrength(m_strength);
}

void CDragForce::Apply()
{
    if (!m_scene || !m_scene->GetEnvironment() || !m_solid || !m_solid->GetBody())
        return;
    CPhysEnvironment* env = m_scene->GetEnvironment();
    // The previous pair is torn down first, strength zeroed, actuator before ball; if the checks
    // above fail, the old pair stays in place.
    if (m_actuator) {
        m_actuator->SetStrength(0.0);
        m_actuator.reset();
        m_anchorBall.reset();
    }
    PhysTemplate t;
    t.fixed = true;
    t.mass = 1.0;
    t.roughness = 0.0;
    t.stiffness = 0.0;
    m_anchorBall = env->CreateBall(t, 0.2, PhysQuat(),
                                   {double(m_targetPoint.x), double(m_targetPoint.y), double(m_targetPoint.z)});
    // If the ball cannot be made, no actuator exists until a later Apply succeeds.
    if (!m_anchorBall)
        return;
    m_actuator = env->CreateDragActuator(*m_solid->GetBody(),
                                         {double(m_dragPoint.x), double(m_dragPoint.y), double(m_dragPoint.z)},
                                         *m_anchorBall, {0.0, 0.0, 0.0}, m_strength);
}
