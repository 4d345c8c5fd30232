/*
 * Defines the ball-joint link: the point attribute and a joint at that point.
 */
#include "core/links/SphericalLink.h"

CSphericalLink::CSphericalLink(CScene* scene) : CLink(scene)
{
    m_kind = KIND_SPHERICAL_LINK;
}

CSphericalLink::~CSphericalLink() = default;

std::string CSphericalLink::GetAttribute(const std::string& name)
{
    if (name == "point")
        return m_point.ToString();
    return CLink::GetAttribute(name);
}

void CSphericalLink::CreateConstraint()
{
    // No axis is given; three translations and no rotations are fixed.
    MakeConstraint(m_point, nullptr, 3, 0);
}
