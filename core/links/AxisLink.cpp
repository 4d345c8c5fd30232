/*
 * Defines the hinge link's attributes, its unit-length axis, and its joint.
 */
#include "core/links/AxisLink.h"

CAxisLink::CAxisLink(CScene* scene) : CLink(scene)
{
    m_kind = KIND_AXIS_LINK;
}

CAxisLink::~CAxisLink() = default;

std::string CAxisLink::GetAttribute(const std::string& name)
{
    if (name == "axis")
        return m_axis.ToString();
    if (name == "point")
        return m_point.ToString();
    return CLink::GetAttribute(name);
}

void CAxisLink::SetAxis(const Point& a)
{
    m_axis = a;
    m_axis.Normalize();
}

void CAxisLink::CreateConstraint()
{
    // The counts 3 and 2 go to the kit as the fixed translations and fixed rotations.
    MakeConstraint(m_point, &m_axis, 3, 2);
}
