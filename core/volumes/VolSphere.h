#pragma once

#include "core/volumes/Vol.h"

// Builds no surface: the owner makes a kit ball of this radius.
class CVolSphere : public CVol {
public:
    explicit CVolSphere(const char* name);
    ~CVolSphere() override;

    std::string GetAttribute(const std::string& name) override;
    // A radius that is not greater than 0 is stored as 0.01.
    void SetRadius(float r) { m_radius = r > 0.0f ? r : 0.01f; }
    float GetRadius() const { return m_radius; }

private:
    float m_radius = 1.0f;
};
