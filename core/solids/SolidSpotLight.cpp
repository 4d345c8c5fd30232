/*
 * Adds the spot light's drop-off rate and cut-off angle to the reported attributes, formatted as
 * numbers; direction, colour and state come from the bases.
 */
#include "core/solids/SolidSpotLight.h"

#include "math/NumberText.h"

CSolidSpotLight::CSolidSpotLight(const char* name, CScene* scene) : CSolidDirLight(name, scene)
{
    m_kind = KIND_SOLID_SPOT_LIGHT;
}

CSolidSpotLight::~CSolidSpotLight() = default;

std::string CSolidSpotLight::GetAttribute(const std::string& name)
{
    if (name == "dropOffRate")
        return text_format_f(m_dropOffRate);
    if (name == "cutOffAngle")
        return text_format_f(m_cutOffAngle);
    return CSolidDirLight::GetAttribute(name);
}
