#pragma once

#include "core/settings/SceneSetting.h"
#include "math/Point.h"

// A box around the scene with walls and an effect on solids that leave it.
class CLimit : public CSceneSetting {
public:
    enum Effect { EFFECT_ABSORB = 0, EFFECT_COLLIDABLE = 1, EFFECT_CYCLE = 2, EFFECT_NONE = 3 };
    enum Style { STYLE_OPAQUE = 0, STYLE_TRANSPARENT = 1 };

    CLimit();
    ~CLimit() override;

    std::string GetAttribute(const std::string& name) override;

    // "absorb", "collidable", "cycle" or "none" (any case); anything else leaves the effect.
    void SetEffect(const char* text);
    // "opaque" or "transparent" (any case); anything else leaves the style.
    void SetStyle(const char* text);
    int GetEffect() const { return m_effect; }
    int GetStyle() const { return m_style; }
    void SetMin(const Point& p) { m_min = p; }
    void SetMax(const Point& p) { m_max = p; }
    Point GetMin() const { return m_min; }
    Point GetMax() const { return m_max; }
    // Bounds included.
    bool Contains(const Point& p) const;

private:
    Point m_max;
    Point m_min;
    int m_style = STYLE_OPAQUE;
    int m_effect = EFFECT_COLLIDABLE;
};
