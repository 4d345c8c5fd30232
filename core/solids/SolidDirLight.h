/*
 * A light with a direction, along +x by default, kept as given and read into the caller's point;
 * the spot light builds on it.
 */
#pragma once

#include "core/solids/SolidLight.h"

class CSolidDirLight : public CSolidLight {
public:
    CSolidDirLight(const char* name, CScene* scene);
    ~CSolidDirLight() override;

    std::string GetAttribute(const std::string& name) override;
    // Stored as given (not normalised).
    void SetDirection(const Point& p) { m_lightDirection = p; }
    void GetDirection(Point& out) const { out = m_lightDirection; }

protected:
    Point m_lightDirection{1.0f, 0.0f, 0.0f};
};
