#include "core/GeomPrimitive.h"

#include "core/math/Random.h"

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
