#pragma once

// How glyphs are extruded: the depth of the side walls and an optional layered profile. Text
// geometry always uses one straight layer (no layers, no profile).
struct GlyphExtruder {
    float thickness = 0.0f;
    int layerCount = 0;             // 0 = one layer
    const float* profile = nullptr; // not owned
};
