#pragma once

#include <memory>

#include "math/MeshPart.h"

struct ProceduralTexture;

// Texture kinds, as the model file's chunks create them.
constexpr int TEXTURE_MAPPED = 1;     // MAPP
constexpr int TEXTURE_PROCEDURAL = 2; // TX2D
constexpr int TEXTURE_EMBEDDED = 3;   // TXBU
constexpr int TEXTURE_MATERIAL = 4;   // MATL

// The texture of a shape material; owned by its material.
struct Texture {
    int kind = 0;
    int mode = 2;      // texture environment: 1 modulate, 2 decal, 4 blend
    int uWrap = 0x20;  // 0x10 when the image repeats in u
    int vWrap = 0x200; // 0x100 when the image repeats in v
    float matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1}; // 3 x 3, row by row
    float color[3] = {0, 0, 0};
    int mapping = 0; // 0 automatic box mapping; 1 spherical, 2 cylindrical, 3 planar projection
    // Four rows of four; rows 1 to 3 are the axes, row 4 the origin (inverted by the reader).
    float placement[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int value = 1;
    int uRepeat = 1;
    int vRepeat = 1;
    int decoded = 0; // 1 when a JPEG was decoded into this texture by MAPP or MATL
    float uScale = 1.0f;
    float vScale = 1.0f;
    float rotation = 0.0f; // radians
    int sourceShape = -1;  // -1: own pixels; else the shape whose image is shared
    int width = 0;
    int height = 0;
    int components = 0;
    MeshPart<ProceduralTexture> procedural;
    int rendered = 0; // procedural: 1 once the image has been rendered (until then it is all zero)
    // width x height x components bytes, rows top first; shared with the source shape's texture.
    std::shared_ptr<unsigned char[]> pixels;
};
