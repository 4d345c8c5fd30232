#pragma once

#include <vector>

#include "math/Point.h"

// Triangles of a text mesh: points, three point indices per triangle and, for the side walls,
// one normal per triangle.
struct TextTriangleList {
    std::vector<Point> points;
    std::vector<int> indices;
    std::vector<Point> normals;

    int PointCount() const { return int(points.size()); }
    int TriangleCount() const { return int(indices.size() / 3); }
};
