/*
 * Supplies the random draws shared by the primitive shapes, and a box-face sampler built on them;
 * every draw goes through rand_unit.
 */
#include "core/geoms/GeomPrimitive.h"

#include "math/Random.h"

CGeomPrimitive::CGeomPrimitive()
{
    m_kind = KIND_GEOM_PRIMITIVE;
}

CGeomPrimitive::~CGeomPrimitive() = default;

float CGeomPrimitive::DrawUnit()
{
    return rand_unit();
}

float CGeomPrimitive::DrawSigned()
{
    return 2.0f * rand_unit() - 1.0f;
}

float CGeomPrimitive::DrawSide()
{
    // -1 - 2 trunc(-2u) would give 3 for u = 1 exactly, a point off the surface.
    return rand_unit() < 0.5f ? -1.0f : 1.0f;
}

void CGeomPrimitive::BoxSurfacePoint(float hx, float hy, float hz, bool sideFirst, Point& point, Point& normal)
{
    // sideFirst swaps which of the two draws picks the side and which picks the axis, so the same
    // random sequence gives a different face in each order.
    float sign = 0.0f;
    if (sideFirst)
        sign = DrawSide();
    // u = 0.5 gives axis 1, the y faces at ±hy.
    int axis = int(3.0f * DrawUnit());
    if (!sideFirst)
        sign = DrawSide();
    switch (axis) {
    case 0:
        point.Set(sign * hx, DrawSigned() * hy, DrawSigned() * hz);
        normal.Set(sign, 0, 0);
        break;
    case 1:
        point.Set(DrawSigned() * hx, sign * hy, DrawSigned() * hz);
        normal.Set(0, sign, 0);
        break;
    case 2:
        point.Set(DrawSigned() * hx, DrawSigned() * hy, sign * hz);
        normal.Set(0, 0, sign);
        break;
    default:
        break; // u exactly 1: nothing is written
    }
}
