/*
 * Fog scene setting that holds a color and a visibility value (0 until set), each with plain
 * accessors; GetAttribute reports both as text.
 */
#pragma once

#include "core/settings/SceneSetting.h"
#include "math/Color.h"

class CFog : public CSceneSetting {
public:
    CFog();
    ~CFog() override;

    std::string GetAttribute(const std::string& name) override;
    void SetColor(const Color& c) { m_fogColor = c; }
    Color GetColor() const { return m_fogColor; }
    void SetVisibility(float v) { m_visibility = v; }
    float GetVisibility() const { return m_visibility; }

private:
    float m_visibility = 0.0f;
    Color m_fogColor;
};
