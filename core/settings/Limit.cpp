/*
 * Limit setting: reports its box corners, effect and style as text, parses effect and style names
 * in any case, and tests whether a point lies inside the box.
 */
#include "core/settings/Limit.h"

#include "math/AsciiText.h"

CLimit::CLimit()
{
    m_kind = KIND_LIMIT;
}

CLimit::~CLimit() = default;

std::string CLimit::GetAttribute(const std::string& name)
{
    // Ordered to match the Effect values 0 to 3, so m_effect indexes it directly; for example
    // EFFECT_CYCLE (2) gives "cycle".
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
    if (ascii_equal_nocase(text, "absorb"))
        m_effect = EFFECT_ABSORB;
    else if (ascii_equal_nocase(text, "collidable"))
        m_effect = EFFECT_COLLIDABLE;
    else if (ascii_equal_nocase(text, "cycle"))
        m_effect = EFFECT_CYCLE;
    else if (ascii_equal_nocase(text, "none"))
        m_effect = EFFECT_NONE;
}

void CLimit::SetStyle(const char* text)
{
    if (!text)
        return;
    if (ascii_equal_nocase(text, "opaque"))
        m_style = STYLE_OPAQUE;
    else if (ascii_equal_nocase(text, "transparent"))
        m_style = STYLE_TRANSPARENT;
}

bool CLimit::Contains(const Point& p) const
{
    // Each axis is tested on its own; if min exceeds max on any axis, no point is contained.
    return m_min.x <= p.x && p.x <= m_max.x && m_min.y <= p.y && p.y <= m_max.y && m_min.z <= p.z && p.z <= m_max.z;
}
