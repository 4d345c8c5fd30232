#include "core/GeomCone.h"

#include <cmath>

#include "core/math/NumberText.h"

CGeomCone::CGeomCone(const char* name, float radius, float length) : m_radius(radius), m_length(length)
{
    m_kind = KIND_GEOM_CONE;
    SetName(name);
}

CGeomCone::~CGeomCone() = default;

std::string CGeomCone::GetAttribute(const std::string& name)
{
    if (name == "length")
        return text_format_f(m_length);
    if (name == "radius")
        return text_format_f(m_radius);
    return CGeomPrimitive::GetAttribute(name);
}

BoundingSphere CGeomCone::GetBoundingSphere()
{
    BoundingSphere s;
    s.SetRadius(std::sqrt(m_length * m_length * 0.25f + m_radius * m_radius));
    return s;
}

BoundingBox CGeomCone::GetBoundingBox()
{
    BoundingBox b;
    b.Set(Point(-m_radius, -m_length / 2, -m_radius), Point(m_radius, m_length / 2, m_radius));
    return b;
}

void CGeomCone::GetRandomSurfacePoint(Point& point, Point& normal)
{
    const float twoPi = 6.2831853f;
    int part = int(2.0f * DrawUnit());
    float L = m_length, r = m_radius;
    if (part == 1) {
        float angle = twoPi * DrawUnit();
        float rr = DrawUnit() * r;
        point.Set(std::cos(angle) * rr, -L / 2, std::sin(angle) * rr);
        normal.Set(0, -1, 0);
    } else if (part == 0) {
        float c = DrawUnit();
        float y = c * L - L / 2;
        float rr = L != 0.0f ? r - r * (c * L) / L : r;
        float angle = twoPi * DrawUnit();
        point.Set(std::cos(angle) * rr, y, std::sin(angle) * rr);
        normal = point;
        normal.Normalize();
    }
}
