/*
 * Defines the sphere primitive: its radius gives the attribute text, a bounding sphere, a
 * cube-shaped box, and random surface points with outward normals.
 */
#include "core/geoms/GeomSphere.h"

#include <cmath>

#include "math/NumberText.h"

CGeomSphere::CGeomSphere(const char* name, float radius) : m_radius(radius)
{
    m_kind = KIND_GEOM_SPHERE;
    SetName(name);
}

CGeomSphere::~CGeomSphere() = default;

std::string CGeomSphere::GetAttribute(const std::string& name)
{
    if (name == "radius")
        return text_format_f(m_radius);
    return CGeomPrimitive::GetAttribute(name);
}

BoundingSphere CGeomSphere::GetBoundingSphere()
{
    BoundingSphere s;
    s.SetRadius(m_radius);
    return s;
}

BoundingBox CGeomSphere::GetBoundingBox()
{
    BoundingBox b;
    b.Set(Point(-m_radius, -m_radius, -m_radius), Point(m_radius, m_radius, m_radius));
    return b;
}

void CGeomSphere::GetRandomSurfacePoint(Point& point, Point& normal)
{
    float theta = 3.1415927f * DrawUnit();
    float phi = 6.2831853f * DrawUnit();
    // cos²φ(sin²θ + cos²θ) + sin²φ = 1, so every point lies at distance radius, and the normal is
    // the point scaled to unit length.
    point.Set(std::cos(phi) * std::sin(theta) * m_radius, std::sin(phi) * m_radius,
              std::cos(phi) * std::cos(theta) * m_radius);
    normal = point;
    normal.Normalize();
}
