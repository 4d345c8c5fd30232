#include "core/Limit.h"

#include <strings.h>

CLimit::CLimit()
{
    m_kind = KIND_LIMIT;
}

CLimit::~CLimit() = default;

std::string CLimit::GetAttribute(const std::string& name)
{
    static const char* const effects[] = {"absorb", "collidable", "cycle", "none"};
    if (name == "min")
        return m_min.ToString();
    if (name == "max")
        return m_max.ToString();
    if (name == "effect")
        return effects[m_effect];
    if (name == "style")
        return m_style == STYLE_TRANSPARENT ? "transparent" : "opaque";
    return CSceneSetting::GetAttribute(name);
}

void CLimit::SetEffect(const char* text)
{
    if (!text)
        return;
    if (strcasecmp(text, "absorb") == 0)
        m_effect = EFFECT_ABSORB;
    else if (strcasecmp(text, "collidable") == 0)
        m_effect = EFFECT_COLLIDABLE;
    else if (strcasecmp(text, "cycle") == 0)
        m_effect = EFFECT_CYCLE;
    else if (strcasecmp(text, "none") == 0)
        m_effect = EFFECT_NONE;
}

void CLimit::SetStyle(const char* text)
{
    if (!text)
        return;
    if (strcasecmp(text, "opaque") == 0)
        m_style = STYLE_OPAQUE;
    else if (strcasecmp(text, "transparent") == 0)
        m_style = STYLE_TRANSPARENT;
}

bool CLimit::Contains(const Point& p) const
{
    return m_min.x <= p.x && p.x <= m_max.x && m_min.y <= p.y && p.y <= m_max.y && m_min.z <= p.z && p.z <= m_max.z;
}
