#pragma once

#include "core/volumes/Vol.h"

// A cylinder along the y axis: the kit's cylinder, a prism of two rings of eight points.
class CVolCylinder : public CVol {
public:
    explicit CVolCylinder(const char* name);
    ~CVolCylinder() override;

    std::string GetAttribute(const std::string& name) override;
    void BuildKitShape(CSolid* owner) override;

    void SetLength(float v) { m_length = v; }
    void SetRadius(float v) { m_radius = v; }
    float GetLength() const { return m_length; }
    float GetRadius() const { return m_radius; }

private:
    float m_radius = 1.0f;
    float m_length = 1.0f;
};
