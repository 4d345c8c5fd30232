/*
 * Cone geometry; its surface sampler picks the base disc or the side at random.
 */
#include "core/geoms/GeomCone.h"

#include <cmath>

CGeomCone::CGeomCone(const char* name, float radius, float length)
    : CGeomAxial(KIND_GEOM_CONE, name, radius, length)
{
}

CGeomCone::~CGeomCone() = default;

void CGeomCone::GetRandomSurfacePoint(Point& point, Point& normal)
{
    const float twoPi = 6.2831853f;
    // Part 1 samples the base, part 0 the side; any other value leaves point and normal untouched.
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
        // For nonzero L this is r(1 - c): radius 2, length 4, c = 0.25 give y = -1, rr = 1.5.
        float rr = L != 0.0f ? r - r * (c * L) / L : r;
        float angle = twoPi * DrawUnit();
        point.Set(std::cos(angle) * rr, y, std::sin(angle) * rr);
        normal = point;
        normal.Normalize();
    }
}
