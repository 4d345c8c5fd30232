#pragma once

#include <string>

#include "math/Point.h"

// Axis-aligned box: the maximum corner, then the minimum corner.
struct BoundingBox {
    Point max;
    Point min;

    BoundingBox() = default;

    void Set(const Point& minCorner, const Point& maxCorner) { min = minCorner; max = maxCorner; }
    float SizeX() const { return max.x - min.x; }
    float SizeY() const { return max.y - min.y; }
    float SizeZ() const { return max.z - min.z; }

    // "%f %f %f %f %f %f " of the minimum then the maximum corner, with the trailing blank.
    std::string ToString() const;
};
