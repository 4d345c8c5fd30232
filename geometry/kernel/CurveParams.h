#pragma once

#include <memory>
#include <vector>

#include "geometry/kernel/Curve.h"

// One quadratic B-spline: control points (with their closed flag), knots and optional weights.
// A closed control polygon uses its first control point again as control point n.
struct CurveParams {
    const Curve* m_controls = nullptr;
    // Knots handed in by a reader (not owned), or the owned clamped knots made by Evaluate.
    const std::vector<float>* m_knots = nullptr;
    const std::vector<float>* m_weights = nullptr; // null: every weight 1
    int m_degree = 2;

    // Samples the curve into out with s samples per interval between consecutive breakpoints.
    // The record's knots are used when their count fits the knot count rule, they are finite and
    // non-decreasing, and force is false; otherwise clamped knots are made (and owned). Without
    // breakpoints (null or empty) the knots k2 .. k(m-3) serve. Fewer than two control points, a
    // sample count below 1 or beyond the caps give an empty (open) curve.
    void Evaluate(Curve& out, int s, const std::vector<float>* breakpoints, bool forceClamped);

private:
    std::unique_ptr<std::vector<float>> m_ownedKnots;
};

// Knots of a B-spline of n control points: n + 3 for an open control polygon, n + 4 for a closed one.
int curve_knot_count(int controlCount, bool closed);
// Resizes knots to the knot count rule and fills them clamped: 0, 0, 0, (i - 2) / (m - 5) ..., 1, 1, 1.
void curve_clamped_knots(std::vector<float>& knots, int controlCount, bool closed);
// Whether knots are finite and non-decreasing.
bool curve_knots_valid(const std::vector<float>& knots);
// The quadratic basis function N(i, 2) at t (half-open intervals).
float bspline_basis2(float t, int i, const std::vector<float>& knots);
// The point at t: only the (at most three) non-zero basis functions are summed.
Point curve_point(float t, const Curve& controls, const std::vector<float>& knots, const std::vector<float>* weights);
// The sampling loop of Evaluate: first point pinned to the first control point, last point pinned
// to the last control point (open) or dropped (closed). False, out empty, for invalid counts.
bool curve_sample(Curve& out, const Curve& controls, const std::vector<float>& knots, int s,
                  const std::vector<float>& breakpoints, const std::vector<float>* weights);

// The NCUR curve of a model file: control points (open), the file's knots and, when weights is
// not null, one weight per control point; s samples per span.
void curve_evaluate_ncur(Curve& out, const std::vector<Point>& controls, const std::vector<float>& knots,
                         const std::vector<float>* weights, int s);
