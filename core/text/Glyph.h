#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "core/text/GlyphBounds.h"
#include "core/text/GlyphOutline.h"
#include "math/Point.h"

// One character of a font as text geometry uses it: flattened contours (each repeats its start
// point at its end), the glyph moved so that it starts at x = 0, and, for a thickness above 0,
// the side walls that join the front contours with their copies at z = thickness.
class CGlyph {
public:
    // Contour c runs over points [contourEnds[c], contourEnds[c + 1]); contourEnds starts with 0.
    int contourCount = 0;
    std::vector<int> contourEnds{0};
    // Every contour's points, then one back point per contour point for the side walls.
    std::vector<Point> points;
    std::vector<int> sideTriangles; // three point indices each
    std::vector<Point> sideNormals; // one per side triangle
    GlyphBounds bounds;
    int layerCount = 0;

    int FrontPointCount() const { return contourEnds.back(); }
    int SideTriangleCount() const { return int(sideTriangles.size() / 3); }

    // The space: no contours, bounds from (0, 0, 0) to (0.3, 0, 0).
    static std::unique_ptr<CGlyph> MakeSpace();
    // A glyph from an outline. Coordinates are divided by the font height so that the em is 1.
    // Null when the outline holds no contour or an empty run.
    static std::unique_ptr<CGlyph> FromOutline(const GlyphOutline& outline, float fontHeight, float thickness);

private:
    void Finish(float thickness);
    void BuildSideWalls(float thickness);
};
