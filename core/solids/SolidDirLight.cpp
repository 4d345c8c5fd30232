/*
 * Adds the light's direction to the attributes a light reports as text; other names go to the
 * light base.
 */
#include "core/solids/SolidDirLight.h"

CSolidDirLight::CSolidDirLight(const char* name, CScene* scene) : CSolidLight(name, scene)
{
    m_kind = KIND_SOLID_DIR_LIGHT;
}

CSolidDirLight::~CSolidDirLight() = default;

std::string CSolidDirLight::GetAttribute(const std::string& name)
{
    if (name == "direction")
        return m_lightDirection.ToString();
    return CSolidLight::GetAttribute(name);
}
