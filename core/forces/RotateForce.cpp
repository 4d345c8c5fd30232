/*
 * Drives the solid's body with a kit rotation motor whose axis runs from the origin to the
 * momentum point; Apply replaces the motor, while SetIntensity tunes a live one in place.
 */
#include "core/forces/RotateForce.h"

#include "core/Scene.h"
#include "core/solids/Solid.h"
#include "math/NumberText.h"
#include "platform/physics/PhysicsKit.h"

CRotateForce::CRotateForce(CScene* scene) : CSolidForce(scene)
{
    m_kind = KIND_ROTATE_FORCE;
}

CRotateForce::~CRotateForce() = default;

std::string CRotateForce::GetAttribute(const std::string& name)
{
    if (name == "momentum")
        return m_momentum.ToString();
    if (name == "intensity")
        return text_format_f(m_intensity);
    return CSolidForce::GetAttribute(name);
}

void CRotateForce::SetIntensity(float v)
{
    m_intensity = v;
    if (m_motor)
        m_motor->SetValue(v);
}

void CRotateForce::Apply()
{
    if (!m_solid || !m_solid->GetBody() || !m_scene || !m_scene->GetEnvironment())
        return;
    // The old motor goes before the new one is made, so at most one drives the body; an early
    // return above keeps the old one.
    m_motor.reset();
    m_motor = m_scene->GetEnvironment()->CreateRotationMotor(
        *m_solid->GetBody(), {0.0, 0.0, 0.0}, {double(m_momentum.x), double(m_momentum.y), double(m_momentum.z)},
        m_intensity);
}
