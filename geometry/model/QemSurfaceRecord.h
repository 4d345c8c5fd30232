#pragma once

#include <cstdint>
#include <vector>

#include "math/Point.h"

// What a curve chunk of a surface (inside a group body) carries, as read. The curve kernel turns
// these into sampled point lists.
enum class QemCurveKind {
    None,   // another tag: no points
    Points, // CURV: the points themselves
    Nurbs,  // NCUR: a B-spline to sample
    Smooth, // SMOO: a CURV point list with an interpolating (0x40) or approximating (0x80) curve
};

struct QemCurveRecord {
    QemCurveKind kind = QemCurveKind::None;
    std::uint32_t tag = 0;
    // CURV points (also those inside SMOO), or the NCUR control points.
    std::vector<Point> points;
    // NCUR.
    int controlCount = 0;
    int knotCount = 0;
    int rational = 0;           // as stored; only 1 carries weights
    std::vector<float> knots;
    std::vector<float> weights; // one a control point when rational is 1
    // NCUR and SMOO: samples per span, clamped to [0, QEM_MAX_CURVE_SAMPLES] and so that the
    // sampled curve stays within QEM_MAX_CURVE_POINTS.
    int samples = 0;
    // SMOO.
    int smoothKind = 0;
    int trailingWord = 0;
};

enum class QemSurfaceKind { Coons, Sweep, Extrusion };

// A COON, SWEE or EXTR chunk of a group: the builder's inputs. The shape record made for the
// surface (with the surface's materials) is `shape` in the model's shape array.
struct QemSurfaceRecord {
    QemSurfaceKind kind = QemSurfaceKind::Coons;
    int shape = -1;
    // COON: declared curve count and the two words that follow it.
    int curveCount = 0;
    int coonsWords[2] = {0, 0};
    // SWEE: the flags word, the third-curve word, the end scale and the derived option value.
    int sweepFlags = 0;
    int thirdCurve = 0;
    float endScale = 1.0f;
    int sweepOption = 0;
    // EXTR: the mode and, for mode 1, three floats.
    int extrudeMode = 0;
    float extrudeFloats[3] = {0, 0, 0};
    // COON: the boundary curves; SWEE: profile, path (or first rail) and second rail when given;
    // EXTR: profile and path.
    std::vector<QemCurveRecord> curves;
};
