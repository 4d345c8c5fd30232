#include "core/links/CylindricalLink.h"

CCylindricalLink::CCylindricalLink(CScene* scene) : CLink(scene)
{
    m_kind = KIND_CYLINDRICAL_LINK;
}

CCylindricalLink::~CCylindricalLink() = default;

std::string CCylindricalLink::GetAttribute(const std::string& name)
{
    if (name == "axis")
        return m_axis.ToString();
    if (name == "point")
        return m_point.ToString();
    return CLink::GetAttribute(name);
}

void CCylindricalLink::SetAxis(const Point& a)
{
    m_axis = a;
    m_axis.Normalize();
}

void CCylindricalLink::CreateConstraint()
{
    // Without an axis the joint slides along x, as an axis link without axis turns about x.
    Point axis = m_axis;
    if (axis.x == 0.0f && axis.y == 0.0f && axis.z == 0.0f)
        axis.Set(1.0f, 0.0f, 0.0f);
    MakeConstraint(m_point, &axis, 2, 2);
}
