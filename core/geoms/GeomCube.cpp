/*
 * Cube geometry of one edge length centred on the origin; the unnamed constructor serves the
 * block, which keeps the cube's default length.
 */
#include "core/geoms/GeomCube.h"

#include <cmath>

#include "math/NumberText.h"

CGeomCube::CGeomCube()
{
    m_kind = KIND_GEOM_CUBE;
}

CGeomCube::CGeomCube(const char* name, float length) : m_length(length)
{
    m_kind = KIND_GEOM_CUBE;
    SetName(name);
}

CGeomCube::~CGeomCube() = default;

std::string CGeomCube::GetAttribute(const std::string& name)
{
    if (name == "length")
        return text_format_f(m_length);
    return CGeomPrimitive::GetAttribute(name);
}

BoundingSphere CGeomCube::GetBoundingSphere()
{
    BoundingSphere s;
    // Half the cube diagonal: edge 2 gives sqrt(3) ≈ 1.732.
    s.SetRadius(std::sqrt(0.75f * m_length * m_length));
    return s;
}

BoundingBox CGeomCube::GetBoundingBox()
{
    float h = m_length / 2.0f;
    BoundingBox b;
    b.Set(Point(-h, -h, -h), Point(h, h, h));
    return b;
}

void CGeomCube::GetRandomSurfacePoint(Point& point, Point& normal)
{
    float h = m_length / 2.0f;
    // Same helper as the block, with equal half-edges and the flag true.
    BoxSurfacePoint(h, h, h, true, point, normal);
}
