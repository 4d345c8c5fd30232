#include "core/volumes/VolSphere.h"

#include "math/NumberText.h"

CVolSphere::CVolSphere(const char* name)
{
    m_kind = KIND_VOL_SPHERE;
    SetName(name);
}

CVolSphere::~CVolSphere() = default;

std::string CVolSphere::GetAttribute(const std::string& name)
{
    if (name == "radius")
        return text_format_f(m_radius);
    return CVol::GetAttribute(name);
}
