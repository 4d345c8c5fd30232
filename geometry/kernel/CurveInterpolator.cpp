/*
 * Fits a quadratic B-spline through a polyline's points and samples it. Duplicates are removed,
 * then centripetal parameters and averaged knots are computed, and a linear system gives the
 * control points. curve_sample evaluates the spline at s samples per span. If no spline can be
 * built, the data polygon is sampled instead. curve_evaluate_smoo chooses between this
 * interpolation and CurveParams approximation by SMOO kind.
 */
#include "geometry/kernel/CurveInterpolator.h"

#include <cmath>

#include "math/Vec3.h"
#include "geometry/kernel/CurveParams.h"
#include "geometry/kernel/KernelLimits.h"
#include "geometry/kernel/LinearSystem.h"

namespace {

// The data polygon with every edge split into s samples: the stand-in when no spline exists.
void sample_polygon(Curve& out, const Curve& work, int s)
{
    out.Clear();
    int c = work.Count();
    if (c == 0)
        return;
    int edges = c < 2 ? 0 : (work.m_closed ? c : c - 1);
    if (static_cast<long long>(edges) * s + 1 > KERNEL_MAX_CURVE_POINTS)
        return;
    out.m_closed = (c >= 2) ? work.m_closed : 0;
    out.m_points.reserve(static_cast<size_t>(edges) * s + 1);
    for (int i = 0; i < edges; ++i) {
        const Point& a = work.m_points[i];
        const Point& b = work.m_points[(i + 1) % c];
        for (int j = 0; j < s; ++j) {
            Point p;
            // Samples at j / s include each edge's start but not its end, so an open polygon needs
            // its last point appended. A single point gives a one-point open curve.
            p.SetLerp(a, b, float(j) / float(s));
            out.m_points.push_back(p);
        }
    }
    if (!out.m_closed)
        out.m_points.push_back(work.m_points[c - 1]);
}

} // namespace

bool curve_parameters(std::vector<float>& parameters, const Curve& work)
{
    int c = work.Count();
    int edges = work.m_closed ? c : c - 1;
    parameters.clear();
    if (c < 2)
        return false;
    std::vector<double> d(static_cast<size_t>(edges));
    double total = 0.0;
    for (int i = 0; i < edges; ++i) {
        const Point& a = work.m_points[i];
        const Point& b = work.m_points[(i + 1) % c];
        Point e;
        vec3_sub(&e, &b, &a);
        // Taking the square root of each edge length makes the parameters centripetal. Example:
        // edge lengths 4 and 1 give 2 and 1, a total of 3, and parameters 0, 2/3 and 1.
        d[i] = std::sqrt(vec3_length(&e));
        total += d[i];
    }
    // !(total > 0) rejects NaN as well as zero, which arises when all points coincide.
    if (!(total > 0.0))
        return false;
    parameters.resize(static_cast<size_t>(edges) + 1);
    double u = 0.0;
    parameters[0] = 0.0f;
    for (int i = 1; i <= edges; ++i) {
        u += d[i - 1] / total;
        parameters[i] = float(u);
    }
    // The last parameter is set to exactly 1 to discard accumulated rounding.
    parameters[edges] = 1.0f;
    return true;
}

void curve_average_knots(std::vector<float>& knots, const std::vector<float>& u, int c, bool closed)
{
    knots.assign(3, 0.0f);
    if (closed) {
        // A closed curve's c + 1 parameters give c neighbour averages. Open example: c = 4 and u =
        // 0, 0.3, 0.7, 1 give knots 0, 0, 0, 0.5, 1, 1, 1.
        for (int i = 3; i <= c + 2; ++i)
            knots.push_back((u[i - 3] + u[i - 2]) * 0.5f);
    } else {
        for (int i = 3; i <= c - 1; ++i)
            knots.push_back((u[i - 2] + u[i - 1]) * 0.5f);
    }
    knots.insert(knots.end(), 3, 1.0f);
}

bool curve_solve_interpolation(Curve& controls, const Curve& work, const std::vector<float>& knots,
                               const std::vector<float>& u)
{
    controls.Clear();
    const int c = work.Count();
    const bool closed = work.m_closed != 0;
    const int n = closed ? c + 3 : c;
    const std::vector<Point>& D = work.m_points;
    LinearSystem system;
    system.Reset(n);
    auto basisRow = [&](int row, float t, const Point& rhs) {
        for (int k = 0; k < n; ++k)
            system.At(row, k) = bspline_basis2(t, k, knots);
        system.SetRhs(row, rhs);
    };
    // The first control point is pinned to the first data point. The basis rows make the spline
    // pass through D[j] at u[j].
    system.At(0, 0) = 1.0;
    system.SetRhs(0, D[0]);
    if (!closed) {
        for (int j = 1; j <= c - 2; ++j)
            basisRow(j, u[j], D[j]);
        system.At(c - 1, c - 1) = 1.0;
        system.SetRhs(c - 1, D[c - 1]);
    } else {
        // v is the bisector of the incoming and outgoing unit edges at D[0], scaled by the polygon
        // length times half the first interior knot. Rows 1 and n - 2 set P1 - P0 and P(n-1) -
        // P(n-2) to the same v, so the start and end share one tangent. The row count is 1 + 1 +
        // (c - 1) + 1 + 1 = n.
        double length = 0.0;
        for (int i = 0; i < c; ++i) {
            Point e;
            vec3_sub(&e, &D[(i + 1) % c], &D[i]);
            length += vec3_length(&e);
        }
        Point a, b, v;
        vec3_sub(&a, &D[0], &D[c - 1]);
        vec3_sub(&b, &D[1], &D[0]);
        Point ua = a.Unit(), ub = b.Unit();
        vec3_add(&v, &ua, &ub);
        vec3_scale_by(&v, length * (knots[3] * 0.5));
        system.At(1, 0) = -1.0;
        system.At(1, 1) = 1.0;
        system.SetRhs(1, v);
        for (int j = 1; j <= c - 1; ++j)
            basisRow(j + 1, u[j], D[j]);
        system.At(n - 2, n - 2) = -1.0;
        system.At(n - 2, n - 1) = 1.0;
        system.SetRhs(n - 2, v);
        system.At(n - 1, n - 1) = 1.0;
        system.SetRhs(n - 1, D[0]);
    }
    solve_eliminate(system);
    std::vector<Point> solution;
    bool ok = solve_back_substitute(system, solution);
    // The system is released before ok is checked, on both the success and failure paths.
    solve_release(system);
    if (!ok)
        return false;
    // The closed solution's last control point repeats D[0], so it is dropped.
    if (closed)
        solution.pop_back();
    controls.m_points.swap(solution);
    controls.m_closed = work.m_closed;
    return true;
}

bool curve_interpolation_controls(Curve& controls, std::vector<float>& knots, std::vector<float>& parameters,
                                  const Curve& data)
{
    controls.Clear();
    if (data.Count() <= 2)
        return false;
    Curve work;
    curve_remove_duplicates(work, data);
    int c = work.Count();
    // After de-duplication, an open curve needs 3 distinct points and a closed one 2. A curve is
    // closed here when its last point equalled its first.
    if (c < (work.m_closed ? 2 : 3) || c > KERNEL_MAX_INTERPOLATION_POINTS)
        return false;
    if (!curve_parameters(parameters, work))
        return false;
    curve_average_knots(knots, parameters, c, work.m_closed != 0);
    return curve_solve_interpolation(controls, work, knots, parameters);
}

void curve_smooth(Curve& out, const Curve& data, int s)
{
    Curve result;
    if (s < 1 || s > KERNEL_MAX_SAMPLES_PER_SPAN || data.Count() == 0) {
        out.Swap(result);
        return;
    }
    Curve work;
    curve_remove_duplicates(work, data);
    // This check makes oversized data give an empty curve rather than the sampled polygon that a
    // failure inside curve_interpolation_controls would produce.
    if (work.Count() > KERNEL_MAX_INTERPOLATION_POINTS) {
        out.Swap(result);
        return;
    }
    Curve controls;
    std::vector<float> knots, parameters;
    if (curve_interpolation_controls(controls, knots, parameters, data) &&
        curve_sample(result, controls, knots, s, parameters, nullptr)) {
        // The ends are snapped to the exact data points; the last one only when the curve is open.
        result.m_points.front() = data.m_points.front();
        if (!result.m_closed)
            result.m_points.back() = data.m_points.back();
    } else {
        sample_polygon(result, work, s);
    }
    out.Swap(result);
}

void CurveInterpolator::Evaluate(Curve& out, int s) const
{
    if (m_data)
        curve_smooth(out, *m_data, s);
    else
        out.Clear();
}

void curve_evaluate_smoo(Curve& out, int kind, const std::vector<Point>& points, int s)
{
    Curve data;
    // The copied points start out open; curve_remove_duplicates closes them when the last point
    // equals the first. Any other kind leaves result, and so out, empty.
    data.m_points = points;
    Curve result;
    if (kind == CURVE_SMOOTH_INTERPOLATE) {
        CurveInterpolator(&data).Evaluate(result, s);
    } else if (kind == CURVE_SMOOTH_APPROXIMATE) {
        CurveParams params;
        params.m_controls = &data;
        params.Evaluate(result, s, nullptr, true);
    }
    out.Swap(result);
}
