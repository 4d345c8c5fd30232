#pragma once

#include <vector>

// A glyph's outline as a font gives it, in font units: closed contours, each a start point followed
// by runs of points that are either straight segments or the controls of a quadratic spline (the
// last point of a spline run is its end point).
struct GlyphOutline {
    struct Vertex {
        double x = 0.0;
        double y = 0.0;
    };
    struct Run {
        bool spline = false;
        std::vector<Vertex> points;
    };
    struct Contour {
        Vertex start;
        std::vector<Run> runs;
    };
    std::vector<Contour> contours;
};

// Where text geometry reads glyph outlines: a font selected by face, height and style, and the
// outlines of its 8-bit character codes (the Windows-1252 code page).
class CGlyphOutlineSource {
public:
    virtual ~CGlyphOutlineSource() = default;

    // Makes the font of the face at the height, weight (400 normal, 700 bold) and slant its
    // selected font, releasing the one selected before. False when no font could be made.
    virtual bool SelectFont(const char* face, int height, int weight, bool italic) = 0;
    // Releases the font selected last; no outline can be read until the next SelectFont.
    virtual void ReleaseFont() = 0;
    // The outline of the code in the selected font; false when there is none or it cannot be read.
    virtual bool GetOutline(unsigned char code, GlyphOutline& outline) = 0;
};
