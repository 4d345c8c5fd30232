#pragma once

#include <memory>

#include "geometry/ColorRamp.h"

// A texture computed instead of stored (TX2D): a procedural kind, its parameters and a ramp.
struct ProceduralTexture {
    int kind = 1;
    float frequency = 10.0f; // the file value times 0.1
    float amount = 0.3f;     // weight of the noise warp and of turbulence
    float octaves = 4.0f;    // turbulence octaves, capped at QEM_MAX_OCTAVES
    float bias = 0.5f;
    float gain = 0.5f;
    std::unique_ptr<ColorRamp> ramp;
    float factors[4] = {0, 0, 0, 0}; // bias and gain factors
};

// Renders the texture over the given u, v range into width x height RGBA pixels. Until the
// procedural texture module renders images, the pixels are left as they are.
void proctex_render(const ProceduralTexture* texture, unsigned char* pixels, int width, int height,
                    float uLow, float uHigh, float vLow, float vHigh);
