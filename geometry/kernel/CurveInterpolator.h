#pragma once

#include <vector>

#include "geometry/kernel/Curve.h"

// SMOO curve kinds of a model file.
constexpr int CURVE_SMOOTH_INTERPOLATE = 0x40;
constexpr int CURVE_SMOOTH_APPROXIMATE = 0x80;

// The quadratic B-spline through a curve's data points (SMOO kind 0x40).
class CurveInterpolator {
public:
    explicit CurveInterpolator(const Curve* data) : m_data(data) {}

    // curve_smooth of the data with s samples per span.
    void Evaluate(Curve& out, int s) const;

private:
    const Curve* m_data;
};

// The interpolating curve with centripetal parameters. Data that reduce to fewer than three
// distinct points (two for a closed polygon) or a singular system give the data polygon itself,
// each edge split into s samples; more than KERNEL_MAX_INTERPOLATION_POINTS distinct points, a
// sample count below 1 or beyond the caps give an empty curve.
void curve_smooth(Curve& out, const Curve& data, int s);

// The steps of curve_smooth. curve_interpolation_controls answers false (controls empty) when it
// computed no control points.
bool curve_interpolation_controls(Curve& controls, std::vector<float>& knots, std::vector<float>& parameters,
                                  const Curve& data);
// Centripetal parameters of the work polygon: c of them when open, c + 1 when closed, from 0 to
// exactly 1. False when the polygon has no length.
bool curve_parameters(std::vector<float>& parameters, const Curve& work);
// 0, 0, 0, averages of consecutive parameters, 1, 1, 1 (c + 3 knots open, c + 6 closed).
void curve_average_knots(std::vector<float>& knots, const std::vector<float>& parameters, int count, bool closed);
// Builds and solves the interpolation system; false (controls empty) when it is singular.
bool curve_solve_interpolation(Curve& controls, const Curve& work, const std::vector<float>& knots,
                               const std::vector<float>& parameters);

// The SMOO curve of a model file: kind 0x40 interpolates the points, kind 0x80 takes them as
// control points with clamped knots, any other kind gives an empty curve.
void curve_evaluate_smoo(Curve& out, int kind, const std::vector<Point>& points, int s);
