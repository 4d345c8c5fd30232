#pragma once

#include <algorithm>

// Bounds of a glyph or of a whole text: minimum and maximum x, y and z, valid once a point or
// another valid bounds record has been added.
struct GlyphBounds {
    float minX = 0.0f, minY = 0.0f, minZ = 0.0f;
    float maxX = 0.0f, maxY = 0.0f, maxZ = 0.0f;
    bool valid = false;

    void Add(float x, float y, float z)
    {
        if (!valid) {
            minX = maxX = x;
            minY = maxY = y;
            minZ = maxZ = z;
            valid = true;
            return;
        }
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        minZ = std::min(minZ, z);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
        maxZ = std::max(maxZ, z);
    }
    // Adds the other bounds moved by dx along x; an invalid record adds nothing.
    void AddMoved(const GlyphBounds& other, float dx)
    {
        if (!other.valid)
            return;
        Add(other.minX + dx, other.minY, other.minZ);
        Add(other.maxX + dx, other.maxY, other.maxZ);
    }
    float Width() const { return maxX - minX; }
};
