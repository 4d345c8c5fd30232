/*
 * Only tags the kind; the inherited empty CreateConstraint stays.
 */
#include "core/links/SphericalPlanLink.h"

CSphericalPlanLink::CSphericalPlanLink(CScene* scene) : CLink(scene)
{
    m_kind = KIND_SPHERICAL_PLAN_LINK;
}

CSphericalPlanLink::~CSphericalPlanLink() = default;
