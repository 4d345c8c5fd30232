/*
 * Gives the solid's body one impulse per Apply, along the normalised direction at the stored
 * point; each setter applies again, so every change pushes once more.
 */
#include "core/forces/ShootForce.h"

#include "core/solids/Solid.h"
#include "math/NumberText.h"
#include "platform/physics/PhysicsKit.h"

CShootForce::CShootForce(CScene* scene) : CSolidForce(scene)
{
    m_kind = KIND_SHOOT_FORCE;
}

CShootForce::~CShootForce() = default;

std::string CShootForce::GetAttribute(const std::string& name)
{
    if (name == "point")
        return m_point.ToString();
    if (name == "intensity")
        return text_format_f(m_intensity);
    if (name == "direction")
        return m_direction.ToString();
    return CSolidForce::GetAttribute(name);
}

void CShootForce::SetDirection(const Point& d)
{
    m_direction = d;
    m_direction.Normalize();
    Apply();
}

void CShootForce::Apply()
{
    // Example: intensity 10 gives x ≈ 1.019; with direction (0, 1, 0) the impulse is (0, 1.019,
    // 0). Zero intensity pushes nothing.
    double x = m_intensity * 0.1019367991845056;
    if (!m_solid || !m_solid->GetBody() || x == 0.0)
        return;
    m_solid->GetBody()->ApplyImpulse({m_direction.x * x, m_direction.y * x, m_direction.z * x},
                                     {double(m_point.x), double(m_point.y), double(m_point.z)});
}
