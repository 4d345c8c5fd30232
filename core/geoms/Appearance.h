#pragma once

#include "math/Color.h"

// Colour and material of a geometry.
class CAppearance {
public:
    CAppearance() = default;
    CAppearance(const CAppearance&) = default;
    CAppearance& operator=(const CAppearance&) = default;
    virtual ~CAppearance();

    // Each value is taken only when it lies in [0, 1].
    void SetMaterial(float specular, float shininess, float opacity);
    void Assign(const CAppearance& other) { *this = other; }

    Color m_color;
    float m_opacity = 1.0f;   // alpha of ambient and diffuse; other than 1.0 draws transparent
    float m_shininess = 1.0f; // specular exponent = shininess * 128
    float m_specular = 0.0f;  // grey level of the specular colour
};
