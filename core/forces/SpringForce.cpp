/*
 * Keeps one kit spring between two bodies, made by Apply and kept across later applies. Setters
 * store values and pass them to a live spring at once, so the spring need not be rebuilt.
 * ForgetSpring and OnTargetGoing drop the spring so the next Apply can make a new one.
 */
#include "core/forces/SpringForce.h"

#include "core/Scene.h"
#include "core/solids/Solid.h"
#include "math/NumberText.h"
#include "platform/physics/PhysicsKit.h"

CSpringForce::CSpringForce(CScene* scene) : CTwoBodyForce(scene)
{
    m_kind = KIND_SPRING_FORCE;
}

CSpringForce::~CSpringForce() = default;

std::string CSpringForce::GetAttribute(const std::string& name)
{
    if (name == "constant")
        return text_format_f(m_constant);
    if (name == "damping")
        return text_format_f(m_damping);
    if (name == "restingLength")
        return text_format_f(m_restingLength);
    return CTwoBodyForce::GetAttribute(name);
}

void CSpringForce::SetConstant(float v)
{
    m_constant = v;
    if (m_spring)
        m_spring->SetConstant(v);
}

void CSpringForce::SetRestingLength(float v)
{
    m_restingLength = v;
    if (m_spring)
        m_spring->SetRestLength(v);
}

void CSpringForce::SetDamping(float v)
{
    m_damping = v;
    if (m_spring)
        m_spring->SetDamping(v);
}

void CSpringForce::ForgetSpring()
{
    m_spring.reset();
}

void CSpringForce::Apply()
{
    if (m_spring && !m_spring->IsActive())
        m_spring.reset(); // a body it joined was rebuilt
    // A live spring makes Apply a no-op, so points set after creation do not reach it.
    if (m_spring || !m_scene || !m_scene->GetEnvironment() || !m_solid || !m_target)
        return;
    // No spring while either body is missing or both ends are fixed; a later Apply tries again.
    if (!m_solid->GetBody() || !m_target->GetBody() || (m_solid->IsFixed() && m_target->IsFixed()))
        return;
    m_spring = m_scene->GetEnvironment()->CreateSpring(
        *m_solid->GetBody(), {double(m_point.x), double(m_point.y), double(m_point.z)}, *m_target->GetBody(),
        {double(m_targetPoint.x), double(m_targetPoint.y), double(m_targetPoint.z)}, m_restingLength, m_constant,
        m_damping);
}
