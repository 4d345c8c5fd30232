/*
 * Only sets the point light's kind; everything else comes from the light base.
 */
#include "core/solids/SolidPointLight.h"

CSolidPointLight::CSolidPointLight(const char* name, CScene* scene) : CSolidLight(name, scene)
{
    m_kind = KIND_SOLID_POINT_LIGHT;
}

CSolidPointLight::~CSolidPointLight() = default;
