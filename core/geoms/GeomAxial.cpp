/*
 * Shared sizes of the cone and cylinder: bounds cover a cylinder of the given radius and length
 * along y.
 */
#include "core/geoms/GeomAxial.h"

#include <cmath>

#include "math/NumberText.h"

CGeomAxial::CGeomAxial(int kind, const char* name, float radius, float length) : m_radius(radius), m_length(length)
{
    m_kind = kind;
    SetName(name);
}

CGeomAxial::~CGeomAxial() = default;

std::string CGeomAxial::GetAttribute(const std::string& name)
{
    if (name == "length")
        return text_format_f(m_length);
    if (name == "radius")
        return text_format_f(m_radius);
    return CGeomPrimitive::GetAttribute(name);
}

BoundingSphere CGeomAxial::GetBoundingSphere()
{
    BoundingSphere s;
    // Radius 3 and length 8 give sqrt(16 + 9) = 5, the distance from the centre to a rim corner.
    s.SetRadius(std::sqrt(m_length * m_length * 0.25f + m_radius * m_radius));
    return s;
}

BoundingBox CGeomAxial::GetBoundingBox()
{
    BoundingBox b;
    b.Set(Point(-m_radius, -m_length / 2, -m_radius), Point(m_radius, m_length / 2, m_radius));
    return b;
}
