/*
 * Fog setting: tags its kind and answers the "color" and "visibility" attributes as text, leaving
 * other names to the base.
 */
#include "core/settings/Fog.h"

#include "math/NumberText.h"

CFog::CFog()
{
    m_kind = KIND_FOG;
}

CFog::~CFog() = default;

std::string CFog::GetAttribute(const std::string& name)
{
    if (name == "color")
        return m_fogColor.ToString();
    if (name == "visibility")
        return text_format_f(m_visibility);
    return CSceneSetting::GetAttribute(name);
}
