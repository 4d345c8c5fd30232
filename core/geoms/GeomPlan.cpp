/*
 * Defines the plan rectangle: its two sizes feed the attribute text, a bounding sphere and box,
 * and surface points drawn across both sizes with normal +y.
 */
#include "core/geoms/GeomPlan.h"

#include <cmath>

#include "math/NumberText.h"

CGeomPlan::CGeomPlan(const char* name, float width, float length) : m_width(width), m_length(length)
{
    m_kind = KIND_GEOM_PLAN;
    SetName(name);
}

CGeomPlan::~CGeomPlan() = default;

std::string CGeomPlan::GetAttribute(const std::string& name)
{
    if (name == "length")
        return text_format_f(m_length);
    if (name == "width")
        return text_format_f(m_width);
    // Other names go to the primitive base.
    return CGeomPrimitive::GetAttribute(name);
}

void CGeomPlan::SetLength(float v)
{
    m_length = v;
    if (m_width == 0.0f)
        m_width = v;
}

BoundingSphere CGeomPlan::GetBoundingSphere()
{
    BoundingSphere s;
    // Width 2 and length 2 give sqrt(2 + 2) = 2.
    s.SetRadius(std::sqrt(m_width * m_width * 0.5f + m_length * m_length * 0.5f));
    return s;
}

BoundingBox CGeomPlan::GetBoundingBox()
{
    BoundingBox b;
    b.Set(Point(-m_length / 2, -m_width / 2, 0), Point(m_length / 2, m_width / 2, 0));
    return b;
}

void CGeomPlan::GetRandomSurfacePoint(Point& point, Point& normal)
{
    // x spans ±length/2 and z spans ±width/2, both on y = 0.
    point.Set(DrawSigned() * m_length / 2, 0, DrawSigned() * m_width / 2);
    normal.Set(0, 1, 0);
}
