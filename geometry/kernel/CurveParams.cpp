/*
 * Samples quadratic B-splines, rational when weights are given, into point curves. Evaluate checks
 * or replaces the knot vector and picks breakpoints, curve_sample walks the breakpoint intervals,
 * and curve_point finds each sample's knot span and blends at most three bspline_basis2 terms. A
 * closed control polygon reuses control point 0 as basis index n. Knots made by Evaluate stay
 * owned by the CurveParams, whose m_knots then points at them.
 */
#include "geometry/kernel/CurveParams.h"

#include <algorithm>
#include <cmath>

#include "geometry/kernel/KernelLimits.h"

int curve_knot_count(int controlCount, bool closed)
{
    return controlCount + (closed ? 4 : 3);
}

void curve_clamped_knots(std::vector<float>& knots, int controlCount, bool closed)
{
    int m = curve_knot_count(controlCount, closed);
    if (m < 3) {
        knots.clear();
        return;
    }
    // For 4 open control points m is 7 and the knots become 0, 0, 0, 0.5, 1, 1, 1; the interior
    // loop only runs when m is at least 6, so m - 5 is never zero.
    knots.assign(static_cast<size_t>(m), 0.0f);
    for (int i = 3; i < m - 3; ++i)
        knots[i] = float(i - 2) / float(m - 5);
    for (int i = m - 3; i < m; ++i)
        knots[i] = 1.0f;
}

bool curve_knots_valid(const std::vector<float>& knots)
{
    for (size_t i = 0; i < knots.size(); ++i) {
        if (!std::isfinite(knots[i]))
            return false;
        if (i > 0 && knots[i] < knots[i - 1])
            return false;
    }
    return true;
}

// Reads k[i] to k[i + 3]. A branch runs only when its interval is non-empty, and each of its
// divisors spans at least that interval, so repeated knots never divide by zero.
float bspline_basis2(float t, int i, const std::vector<float>& k)
{
    float a = k[i], b = k[i + 1], c = k[i + 2], d = k[i + 3];
    if (a <= t && t < b)
        return (t - a) * (t - a) / ((c - a) * (b - a));
    if (b <= t && t < c)
        return (t - b) * (d - t) / ((c - b) * (d - b)) + (t - a) * (c - t) / ((c - b) * (c - a));
    if (c <= t && t < d)
        return (d - t) * (d - t) / ((d - c) * (d - b));
    return 0.0f;
}

Point curve_point(float t, const Curve& controls, const std::vector<float>& knots, const std::vector<float>* weights)
{
    int n = controls.Count();
    int m = static_cast<int>(knots.size());
    // Basis functions N(0..last) exist; in a closed polygon the last one belongs to control point 0.
    int last = controls.m_closed ? n : n - 1;
    // The cap at m - 4 keeps bspline_basis2 from reading past the last knot.
    last = std::min(last, m - 4);
    // The span k_s <= t < k_(s+1); only N(s-2), N(s-1) and N(s) are non-zero there.
    int s = static_cast<int>(std::upper_bound(knots.begin(), knots.end(), t) - knots.begin()) - 1;
    double px = 0.0, py = 0.0, pz = 0.0, w = 0.0;
    // t below the first knot gives s = -1 and t at or past the last knot gives m - 1, and both sum
    // nothing. With knots 0, 0, 0, 0.5, 1, 1, 1 and t = 0.25, s is 2 and N(0) to N(2) are summed.
    if (s >= 0 && s < m - 1) {
        for (int i = std::max(0, s - 2); i <= std::min(s, last); ++i) {
            // Index n occurs only when closed and wraps to control point 0 and its weight.
            int c = (i == n) ? 0 : i;
            float wi = weights ? (*weights)[c] : 1.0f;
            float b = wi * bspline_basis2(t, i, knots);
            const Point& p = controls.m_points[c];
            px += double(b) * p.x;
            py += double(b) * p.y;
            pz += double(b) * p.z;
            w += b;
        }
    }
    if (w != 0.0)
        return Point(float(px / w), float(py / w), float(pz / w));
    return Point(float(px), float(py), float(pz));
}

bool curve_sample(Curve& out, const Curve& controls, const std::vector<float>& knots, int s,
                  const std::vector<float>& breakpoints, const std::vector<float>* weights)
{
    out.Clear();
    int n = controls.Count();
    int b = static_cast<int>(breakpoints.size());
    if (n < 1 || b < 1 || s < 1 || s > KERNEL_MAX_SAMPLES_PER_SPAN ||
        static_cast<int>(knots.size()) != curve_knot_count(n, controls.m_closed))
        return false;
    // Computed in 64 bits so s times the breakpoint count cannot overflow before the cap check; s
    // = 4 with 3 breakpoints gives 9 points.
    long long total = static_cast<long long>(s) * (b - 1) + 1;
    if (total > KERNEL_MAX_CURVE_POINTS)
        return false;
    if (weights && static_cast<int>(weights->size()) != n)
        weights = nullptr;
    out.m_points.resize(static_cast<size_t>(total));
    for (int i = 0; i + 1 < b; ++i) {
        float lo = breakpoints[i], hi = breakpoints[i + 1];
        // Samples run from lo up to but not including hi, so the indices reach (b - 1) * s - 1 and
        // the final slot is only set by the pin below or dropped.
        for (int j = 0; j < s; ++j)
            out.m_points[static_cast<size_t>(i) * s + j] = curve_point(lo + (hi - lo) * float(j) / float(s), controls, knots, weights);
    }
    out.m_points[0] = controls.m_points[0];
    if (controls.m_closed) {
        out.m_points.pop_back();
        out.m_closed = 1;
    } else {
        out.m_points.back() = controls.m_points[n - 1];
        out.m_closed = 0;
    }
    return true;
}

void CurveParams::Evaluate(Curve& out, int s, const std::vector<float>* breakpoints, bool forceClamped)
{
    if (!m_controls)
        return;
    int n = m_controls->Count();
    bool closed = m_controls->m_closed != 0;
    int m = curve_knot_count(n, closed);
    // Mismatched or invalid reader knots, or forceClamped, swap in owned clamped knots, and
    // m_knots keeps pointing at them on later calls.
    bool usable = m_knots && static_cast<int>(m_knots->size()) == m && curve_knots_valid(*m_knots);
    if (!usable || forceClamped) {
        auto knots = std::make_unique<std::vector<float>>();
        curve_clamped_knots(*knots, n, closed);
        m_ownedKnots = std::move(knots);
        m_knots = m_ownedKnots.get();
    }
    if (n < 2) {
        // The knot rule leaves no interval to sample.
        out.Clear();
        return;
    }
    std::vector<float> own;
    if (!breakpoints || breakpoints->empty()) {
        own.assign(m_knots->begin() + 2, m_knots->begin() + (m - 2));
        breakpoints = &own;
    }
    curve_sample(out, *m_controls, *m_knots, s, *breakpoints, m_weights);
}

void curve_evaluate_ncur(Curve& out, const std::vector<Point>& controls, const std::vector<float>& knots,
                         const std::vector<float>* weights, int s)
{
    // The local control curve keeps its default closed flag; it and the caller's knots only need
    // to outlive Evaluate, and the result is swapped into out.
    Curve controlCurve;
    controlCurve.m_points = controls;
    CurveParams params;
    params.m_controls = &controlCurve;
    params.m_knots = &knots;
    params.m_weights = weights;
    Curve result;
    params.Evaluate(result, s, nullptr, false);
    out.Swap(result);
}
