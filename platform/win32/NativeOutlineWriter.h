#pragma once

#include <vector>

#include "platform/win32/GlyphOutline.h"

// Writes contours as GGO_NATIVE records (TTPOLYGONHEADER, then TTPOLYCURVE runs of lines and
// quadratic splines) with FIXED 16.16 coordinates. Coordinates come in device units, already
// transformed; values beyond the FIXED range are clamped to it.
class CNativeOutlineWriter {
public:
    // Starts a contour, ending the one before.
    void MoveTo(double x, double y);
    // A straight segment; one to the current point adds nothing.
    void LineTo(double x, double y);
    // A quadratic segment. joinsPrevious: the current point is the implied on-curve point halfway
    // between the previous segment's control and this control, so both controls travel in one
    // spline record, the way TrueType stores consecutive off-curve points.
    void ConicTo(double cx, double cy, double x, double y, bool joinsPrevious);
    // A cubic segment, approximated by quadratic ones that stay within the tolerance (device units).
    void CubicTo(double c1x, double c1y, double c2x, double c2y, double x, double y);

    // Ends the last contour and gives the records; contours without segments are left out.
    const std::vector<unsigned char>& Finish();

    // Control box of every point written, valid when HasPoints.
    bool HasPoints() const { return m_hasPoints; }
    double MinX() const { return m_minX; }
    double MinY() const { return m_minY; }
    double MaxX() const { return m_maxX; }
    double MaxY() const { return m_maxY; }

    static constexpr double kCubicTolerance = 1.0;
    static constexpr int kMaxCubicPieces = 32;
    // A run's point count is a WORD; longer runs are split.
    static constexpr std::size_t kMaxRunPoints = 0xFFFF;

private:
    struct Run {
        WORD type;
        std::vector<POINTFX> points;
    };
    struct Vec {
        double x, y;
    };

    void EndContour();
    POINTFX ToFixed(double x, double y);
    void AddPoint(WORD type, double x, double y, bool newRun);

    bool m_inContour = false;
    POINTFX m_start{};
    Vec m_current{};
    std::vector<Run> m_runs;
    std::vector<unsigned char> m_bytes;
    bool m_hasPoints = false;
    double m_minX = 0, m_minY = 0, m_maxX = 0, m_maxY = 0;
};

// 16.16 fixed point of a number, clamped to the representable range.
FIXED fixed_from_double(double v);
double fixed_to_double(FIXED f);
