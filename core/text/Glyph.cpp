/*
 * Turns a font's glyph outline into em-sized flattened contours and, for a positive thickness,
 * extruded side walls. FromOutline converts each contour, flattening spline runs into quadratic
 * pieces and closing the contour on its start point. Finish then gathers the bounds, moves the
 * glyph to start at x = 0 and calls BuildSideWalls. BuildSideWalls appends the back points and two
 * triangles per contour edge.
 */
#include "core/text/Glyph.h"

#include <cmath>

namespace {

Point to_point(const GlyphOutline::Vertex& p, double fontHeight)
{
    return Point(float(p.x / fontHeight), float(p.y / fontHeight), 0.0f);
}

bool same_point(const Point& a, const Point& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The quadratic from a over the control b to c, flattened into three points: at a third, at two
// thirds and at its end. The end is c itself, so that a spline ending at the contour's start closes
// it exactly.
void flatten_quadratic(std::vector<Point>& out, const Point& a, const Point& b, const Point& c)
{
    for (int k = 1; k <= 2; ++k) {
        // Evaluates (a - 2b + c)t² + 2(b - a)t + a, the quadratic Bezier; with a = (0, 0), b = (1,
        // 1), c = (2, 0) and t = 1/3 this gives (0.667, 0.444).
        float t = float(k) / 3.0f;
        float u = t * t, v = 2.0f * t;
        out.emplace_back((a.x - 2.0f * b.x + c.x) * u + (b.x - a.x) * v + a.x,
                         (a.y - 2.0f * b.y + c.y) * u + (b.y - a.y) * v + a.y, 0.0f);
    }
    out.push_back(c);
}

Point normalized_or_zero(const Point& v)
{
    float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(length > 0.0f) || !std::isfinite(length))
        return Point();
    return Point(v.x / length, v.y / length, v.z / length);
}

} // namespace

std::unique_ptr<CGlyph> CGlyph::MakeSpace()
{
    auto glyph = std::make_unique<CGlyph>();
    glyph->bounds.Add(0.0f, 0.0f, 0.0f);
    glyph->bounds.Add(0.3f, 0.0f, 0.0f);
    return glyph;
}

std::unique_ptr<CGlyph> CGlyph::FromOutline(const GlyphOutline& outline, float fontHeight, float thickness)
{
    if (outline.contours.empty() || !(fontHeight > 0.0f))
        return nullptr;
    auto glyph = std::make_unique<CGlyph>();
    std::vector<Point>& points = glyph->points;
    for (const GlyphOutline::Contour& contour : outline.contours) {
        const Point start = to_point(contour.start, fontHeight);
        points.push_back(start);
        for (const GlyphOutline::Run& r : contour.runs) {
            const std::size_t count = r.points.size();
            // One empty run drops the whole glyph, not just its contour.
            if (count == 0)
                return nullptr;
            std::vector<Point> run(count);
            for (std::size_t i = 0; i < count; ++i)
                run[i] = to_point(r.points[i], fontHeight);
            if (!r.spline || count == 1) {
                // A spline of one point has no control: it is a straight segment.
                points.insert(points.end(), run.begin(), run.end());
            } else {
                Point a = points.back();
                // Consecutive controls imply an on-curve point midway between them, and the last
                // piece ends at the run's final point. Controls P0 and P1 with end P2 give a piece
                // from a over P0 to mid(P0, P1), then one from there over P1 to P2, each adding
                // three points.
                for (std::size_t i = 0; i + 1 < count; ++i) {
                    const Point& b = run[i];
                    Point c = i + 2 == count ? run[i + 1]
                                             : Point((run[i].x + run[i + 1].x) * 0.5f, (run[i].y + run[i + 1].y) * 0.5f, 0.0f);
                    flatten_quadratic(points, a, b, c);
                    a = c;
                }
            }
        }
        // Closed whatever segment came last.
        if (!same_point(points.back(), start))
            points.push_back(start);
        glyph->contourEnds.push_back(int(points.size()));
        ++glyph->contourCount;
    }
    glyph->Finish(thickness);
    return glyph;
}

void CGlyph::Finish(float thickness)
{
    for (const Point& p : points)
        bounds.Add(p.x, p.y, p.z);
    // Shifting after the bounds are taken keeps them in step: a minimum x of 0.05 moves every
    // point and the maximum 0.05 to the left. The side walls come after, so their back copies are
    // already shifted.
    if (bounds.valid && bounds.minX != 0.0f) {
        const float dx = bounds.minX;
        for (Point& p : points)
            p.x -= dx;
        bounds.maxX -= dx;
        bounds.minX = 0.0f;
    }
    if (thickness > 0.0f)
        BuildSideWalls(thickness);
}

void CGlyph::BuildSideWalls(float thickness)
{
    const int front = FrontPointCount();
    points.reserve(std::size_t(front) * 2);
    for (int i = 0; i < front; ++i) {
        Point back = points[std::size_t(i)];
        back.z = thickness;
        points.push_back(back);
        bounds.Add(back.x, back.y, back.z);
    }
    for (int c = 0; c < contourCount; ++c) {
        // Consecutive points, the closing edge included: the contour repeats its start.
        for (int k = contourEnds[std::size_t(c)]; k + 1 < contourEnds[std::size_t(c) + 1]; ++k) {
            const int f0 = k, f1 = k + 1, b0 = front + k, b1 = front + k + 1;
            const Point& pf0 = points[std::size_t(f0)];
            const Point& pf1 = points[std::size_t(f1)];
            const Point& pb0 = points[std::size_t(b0)];
            const Point& pb1 = points[std::size_t(b1)];
            sideTriangles.insert(sideTriangles.end(), {f0, b0, b1});
            // Each normal is the cross product of two edges of its triangle, so its side follows
            // the contour's winding; a zero-length edge gives a zero normal.
            sideNormals.push_back(normalized_or_zero((pb0 - pf0).Cross(pb1 - pb0)));
            sideTriangles.insert(sideTriangles.end(), {f0, b1, f1});
            sideNormals.push_back(normalized_or_zero((pb1 - pf0).Cross(pf1 - pb1)));
        }
    }
}
