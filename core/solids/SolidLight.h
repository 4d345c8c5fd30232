/*
 * The base that the directional, point and spot lights derive from, with a colour and an integer
 * state stored as given and reported by GetAttribute.
 */
#pragma once

#include "core/solids/Solid.h"
#include "math/Color.h"

// Base of the lights: colour and on/off state.
class CSolidLight : public CSolid {
public:
    CSolidLight(const char* name, CScene* scene);
    ~CSolidLight() override;

    std::string GetAttribute(const std::string& name) override;
    // 0 = on, 1 = off.
    void SetState(int state) { m_lightState = state; }
    int GetState() const { return m_lightState; }
    void SetColor(const Color& c) { m_lightColor = c; }
    Color GetColor() const { return m_lightColor; }

protected:
    int m_lightState = 0;
    Color m_lightColor;
};
