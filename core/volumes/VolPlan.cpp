#include "core/volumes/VolPlan.h"

#include "platform/physics/PhysicsKit.h"

CVolPlan::CVolPlan()
{
    m_kind = KIND_VOL_PLAN;
}

CVolPlan::CVolPlan(const char* name) : CVolPlan()
{
    SetName(name);
}

CVolPlan::~CVolPlan() = default;

void CVolPlan::BuildKitShape(CSolid*)
{
    const double lo = double(-0.02f);
    std::vector<PhysVec3> corners = {
        {-1000, lo, -1000}, {1000, lo, -1000}, {-1000, 0, -1000}, {1000, 0, -1000},
        {-1000, lo, 1000},  {1000, lo, 1000},  {-1000, 0, 1000},  {1000, 0, 1000},
    };
    m_kitSurface = CPhysSurface::FromPointCloud(corners);
}
