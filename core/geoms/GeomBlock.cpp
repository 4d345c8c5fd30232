/*
 * Box geometry with three edge lengths; it derives from the cube but overrides every size query,
 * so the cube's own length plays no part in its bounds or surface points.
 */
#include "core/geoms/GeomBlock.h"

#include <cmath>

#include "math/NumberText.h"

CGeomBlock::CGeomBlock(const char* name, float lengthX, float lengthY, float lengthZ)
    : m_lengthX(lengthX), m_lengthY(lengthY), m_lengthZ(lengthZ)
{
    // Overwrites the kind set by the cube constructor.
    m_kind = KIND_GEOM_BLOCK;
    SetName(name);
}

CGeomBlock::~CGeomBlock() = default;

std::string CGeomBlock::GetAttribute(const std::string& name)
{
    if (name == "lengthX")
        return text_format_f(m_lengthX);
    if (name == "lengthY")
        return text_format_f(m_lengthY);
    if (name == "lengthZ")
        return text_format_f(m_lengthZ);
    // The cube's own edge length is not an attribute of the block.
    return CGeomPrimitive::GetAttribute(name);
}

BoundingSphere CGeomBlock::GetBoundingSphere()
{
    BoundingSphere s;
    // Half the box diagonal: edges 2, 3 and 6 give sqrt(49 / 4) = 3.5.
    s.SetRadius(std::sqrt((m_lengthX * m_lengthX + m_lengthY * m_lengthY + m_lengthZ * m_lengthZ) * 0.25f));
    return s;
}

BoundingBox CGeomBlock::GetBoundingBox()
{
    BoundingBox b;
    b.Set(Point(-m_lengthX / 2, -m_lengthY / 2, -m_lengthZ / 2), Point(m_lengthX / 2, m_lengthY / 2, m_lengthZ / 2));
    return b;
}

void CGeomBlock::GetRandomSurfacePoint(Point& point, Point& normal)
{
    // Same helper as the cube, with half of each edge and the flag false.
    BoxSurfacePoint(m_lengthX / 2, m_lengthY / 2, m_lengthZ / 2, false, point, normal);
}
