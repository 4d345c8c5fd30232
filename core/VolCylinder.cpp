#include "core/VolCylinder.h"

#include <cmath>

#include "core/math/NumberText.h"

CVolCylinder::CVolCylinder(const char* name)
{
    m_kind = KIND_VOL_CYLINDER;
    SetName(name);
}

CVolCylinder::~CVolCylinder() = default;

std::string CVolCylinder::GetAttribute(const std::string& name)
{
    if (name == "length")
        return text_format_f(m_length);
    if (name == "radius")
        return text_format_f(m_radius);
    return CVol::GetAttribute(name);
}

std::vector<PhysVec3> CVolCylinder::MakePoints() const
{
    std::vector<PhysVec3> points;
    double half = m_length / 2.0;
    for (double a = 0.0; a < 6.283185297179586; a += 0.7853981633974483) {
        double s = m_radius * std::sin(a), c = m_radius * std::cos(a);
        points.push_back({s, half, c});
        points.push_back({s, -half, c});
    }
    return points;
}

void CVolCylinder::BuildKitShape(CSolid*)
{
    m_kitSurface = CPhysSurface::FromPointCloud(MakePoints());
}
