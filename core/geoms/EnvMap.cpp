/*
 * Reports an environment map's url, map type and transparency as attributes, and keeps
 * transparency within [0, 1].
 */
#include "core/geoms/EnvMap.h"

#include "math/NumberText.h"

CEnvMap::CEnvMap()
{
    m_kind = KIND_ENV_MAP;
}

CEnvMap::~CEnvMap() = default;

std::string CEnvMap::GetAttribute(const std::string& name)
{
    if (name == "url")
        return m_url;
    if (name == "typeMap")
        return m_typeMap;
    if (name == "transparency")
        return text_format_f(m_transparency);
    return CSceneElement::GetAttribute(name);
}

void CEnvMap::SetTransparency(float v)
{
    // Out-of-range or NaN values are dropped, leaving the old value, 1.0 at first.
    if (v >= 0.0f && v <= 1.0f)
        m_transparency = v;
}
