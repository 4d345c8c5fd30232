/*
 * A directional light with a cut-off angle, 90 by default, and a drop-off rate, 0 by default, both
 * stored as given with no range check.
 */
#pragma once

#include "core/solids/SolidDirLight.h"

class CSolidSpotLight : public CSolidDirLight {
public:
    CSolidSpotLight(const char* name, CScene* scene);
    ~CSolidSpotLight() override;

    std::string GetAttribute(const std::string& name) override;
    void SetDropOffRate(float v) { m_dropOffRate = v; }
    float GetDropOffRate() const { return m_dropOffRate; }
    void SetCutOffAngle(float v) { m_cutOffAngle = v; }
    float GetCutOffAngle() const { return m_cutOffAngle; }

private:
    float m_cutOffAngle = 90.0f;
    float m_dropOffRate = 0.0f;
};
