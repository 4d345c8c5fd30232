/*
 * Reports a light's colour and state as text; the state attribute is "1" when the light is on
 * (state 0) and "0" otherwise.
 */
#include "core/solids/SolidLight.h"

CSolidLight::CSolidLight(const char* name, CScene* scene) : CSolid(name, scene)
{
    m_kind = KIND_SOLID_LIGHT;
}

CSolidLight::~CSolidLight() = default;

std::string CSolidLight::GetAttribute(const std::string& name)
{
    if (name == "color")
        return m_lightColor.ToString();
    if (name == "state")
        return m_lightState == 0 ? "1" : "0";
    return CSolid::GetAttribute(name);
}
