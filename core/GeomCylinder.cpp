#include "core/GeomCylinder.h"

#include <cmath>

#include "core/math/NumberText.h"

CGeomCylinder::CGeomCylinder(const char* name, float radius, float length) : m_radius(radius), m_length(length)
{
    m_kind = KIND_GEOM_CYLINDER;
    SetName(name);
}

CGeomCylinder::~CGeomCylinder() = default;

std::string CGeomCylinder::GetAttribute(const std::string& name)
{
    if (name == "length")
        return text_format_f(m_length);
    if (name == "radius")
        return text_format_f(m_radius);
    return CGeomPrimitive::GetAttribute(name);
}

BoundingSphere CGeomCylinder::GetBoundingSphere()
{
    BoundingSphere s;
    s.SetRadius(std::sqrt(m_length * m_length * 0.25f + m_radius * m_radius));
    return s;
}

BoundingBox CGeomCylinder::GetBoundingBox()
{
    BoundingBox b;
    b.Set(Point(-m_radius, -m_length / 2, -m_radius), Point(m_radius, m_length / 2, m_radius));
    return b;
}

void CGeomCylinder::GetRandomSurfacePoint(Point& point, Point& normal)
{
    const float twoPi = 6.2831853f;
    int part = int(3.0f * DrawUnit());
    float L = m_length, r = m_radius;
    if (part == 1 || part == 2) {
        float angle = twoPi * DrawUnit();
        float rr = DrawUnit() * r;
        float y = part == 1 ? L / 2 : -L / 2;
        point.Set(std::cos(angle) * rr, y, std::sin(angle) * rr);
        normal.Set(0, part == 1 ? 1.0f : -1.0f, 0);
    } else if (part == 0) {
        float angle = twoPi * DrawUnit();
        float y = DrawSigned() * L / 2;
        point.Set(std::sin(angle) * r, y, std::cos(angle) * r);
        normal.Set(point.x, 0, point.z);
        normal.Normalize();
    }
}
