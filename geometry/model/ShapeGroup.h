#pragma once

#include <cstdint>
#include <vector>

#include "math/Point.h"
#include "geometry/model/QemSurfaceRecord.h"

// A named group of shapes of a binary model: its box, centre and shape indices in reading order.
struct ShapeGroup {
    // An empty box has its minimum above its maximum.
    float min[3] = {1, 1, 1};
    float max[3] = {0, 0, 0};
    float centre[3] = {0, 0, 0};
    std::vector<int> shapes;
    // The group's surface chunks as read, for the surface builders.
    std::vector<QemSurfaceRecord> surfaces;

    bool IsEmpty() const { return min[0] > max[0]; }
    // Non-finite points are left out so that one bad point cannot spoil the box.
    void Grow(float x, float y, float z);
    // Grows by n points of 3 floats each.
    void GrowPoints(const float* xyz, std::int64_t n);
};
