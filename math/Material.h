#pragma once

#include <memory>

#include "math/Texture.h"

// A shape material; colours as floats in [0, 1].
struct Material {
    float ambient[3] = {0.2f, 0.2f, 0.2f};
    float diffuse[3] = {0.8f, 0.8f, 0.8f};
    float specular[3] = {0.0f, 0.0f, 0.0f};
    float shininess = 5.0f;
    float alpha = 1.0f;
    int textureMode = 0; // 0 no texture, 1 textured
    std::unique_ptr<Texture> texture;
};
