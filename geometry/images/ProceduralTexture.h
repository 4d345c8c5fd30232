#pragma once

#include <cstdint>
#include <memory>

#include "geometry/images/ColorRamp.h"

// A texture computed instead of stored (TX2D): a procedural kind, its parameters and a ramp.
struct ProceduralTexture {
    int kind = 1;
    float frequency = 10.0f; // the file value times 0.1
    float amount = 0.3f;     // weight of the noise warp and of turbulence
    float octaves = 4.0f;    // turbulence octaves, capped at QEM_MAX_OCTAVES
    float bias = 0.5f;
    float gain = 0.5f;
    std::unique_ptr<ColorRamp> ramp;
    // Bias and gain factors B1, B2, G1, G2 (proctex_set_factors): t / (t B1 + B2) is the bias
    // curve; with g = t G1 + G2, t / (g + 1) below 0.5 and (g - t) / (g - 1) above is the gain.
    float factors[4] = {0, 0, 0, 0};
};

// Derives the four factors from bias and gain (Schlick's rational bias and gain, with both values
// kept inside (0, 1) so that no denominator reaches 0). Evaluation derives them itself as well,
// so a record whose factors were never set still renders.
void proctex_set_factors(ProceduralTexture* texture);

// Colour (3 floats) of the texture at a point. Scalar kinds are clamped to [0, 1] before bias,
// gain and the ramp; colours are not clamped.
void proctex_evaluate(float x, float y, float z, const ProceduralTexture* texture, float* colour);

// Colour (3 floats) and second value of the ramp at x. No ramp or no keys: grey (x', x', x') with
// x' = fmod(x, 1.00001). Keys need not be sorted: at or past the last key's position the last
// key, before the first key's the first, otherwise the keys i, i + 1 with position i <= x' <
// position i + 1. The second value may be null.
void proctex_ramp_lookup(const ColorRamp* ramp, float x, float* colour, float* second);

// Renders the texture over the given u, v range into width x height RGBA pixels, rows from v low.
// `lookupSteps`, when given, adds up the ramp key positions the pixels' lookups compared with
// (about log2 of the keys a pixel).
void proctex_render(const ProceduralTexture* texture, unsigned char* pixels, int width, int height,
                    float uLow, float uHigh, float vLow, float vHigh, std::int64_t* lookupSteps = nullptr);
