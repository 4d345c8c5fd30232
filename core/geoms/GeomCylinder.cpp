/*
 * Defines the cylinder, whose radius and length live in the axial base, and its sampling: one draw
 * picks the wall or a cap, and later draws place the point on it.
 */
#include "core/geoms/GeomCylinder.h"

#include <cmath>

CGeomCylinder::CGeomCylinder(const char* name, float radius, float length)
    : CGeomAxial(KIND_GEOM_CYLINDER, name, radius, length)
{
}

CGeomCylinder::~CGeomCylinder() = default;

void CGeomCylinder::GetRandomSurfacePoint(Point& point, Point& normal)
{
    const float twoPi = 6.2831853f;
    // int(3u) gives 0 for the wall, 1 for the top cap at y = L/2 and 2 for the bottom cap; u = 0.5
    // gives 1.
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
