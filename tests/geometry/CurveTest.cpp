/*
 * Tests the curve kernel: clamped knot vectors, rational B-spline evaluation, smoothing curves
 * that approximate or interpolate data, closing detection, duplicate removal, resampling, Newell
 * normals, distances, tangents and the dense linear solver. A reference helper recomputes a spline
 * point by summing every basis function, so curve_point can be checked against the definition.
 * Several cases pin the caps from KernelLimits and the empty results given for degenerate input.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "geometry/kernel/Curve.h"
#include "geometry/kernel/CurveInterpolator.h"
#include "geometry/kernel/CurveParams.h"
#include "geometry/kernel/KernelLimits.h"
#include "geometry/kernel/LinearSystem.h"

namespace {

// Each coordinate is compared on its own within tol; a tol of 0 demands exact equality.
void ExpectPoint(const Point& p, float x, float y, float z, float tol = 1e-5f)
{
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
    EXPECT_NEAR(p.z, z, tol);
}

// Sets the fields directly, so the points go in without curve_detect_closed or
// curve_remove_duplicates being run on them.
Curve make_curve(std::vector<Point> points, bool closed = false)
{
    Curve c;
    c.m_points = std::move(points);
    c.m_closed = closed ? 1 : 0;
    return c;
}

// The point by the definition: every basis function of the knot vector summed.
Point full_sum_point(float t, const Curve& controls, const std::vector<float>& knots, const std::vector<float>* w)
{
    int n = controls.Count();
    // A closed curve takes one basis index past its last control point, and that index wraps to
    // control point 0: six closed points use indices 0..6, with index 6 applied to point 0.
    int last = controls.m_closed ? n : n - 1;
    double px = 0, py = 0, pz = 0, sum = 0;
    for (int i = 0; i <= last; ++i) {
        int c = i == n ? 0 : i;
        // The weight follows the control point c, not the basis index, so the wrapped index uses
        // point 0's weight.
        float b = (w ? (*w)[c] : 1.0f) * bspline_basis2(t, i, knots);
        px += double(b) * controls.m_points[c].x;
        py += double(b) * controls.m_points[c].y;
        pz += double(b) * controls.m_points[c].z;
        sum += b;
    }
    // Dividing by the weighted basis sum gives the rational point; if every basis value is zero,
    // the raw sums are returned instead of dividing by zero.
    if (sum != 0.0)
        return Point(float(px / sum), float(py / sum), float(pz / sum));
    return Point(float(px), float(py), float(pz));
}

} // namespace

TEST(Curve, ClampedKnots)
{
    // Each case is a count of control points, whether the curve is closed, and the exact knots
    // expected.
    struct Case {
        int count;
        bool closed;
        std::vector<float> knots;
    } cases[] = {
        {4, false, {0, 0, 0, 0.5f, 1, 1, 1}},
        {3, false, {0, 0, 0, 1, 1, 1}},
        {2, false, {0, 0, 1, 1, 1}},
        {3, true, {0, 0, 0, 0.5f, 1, 1, 1}},
    };
    // The cases show three equal knots at each end with interior knots evenly spaced, and a closed
    // curve of 3 points getting the same knots as an open one of 4.
    for (const Case& c : cases) {
        std::vector<float> knots;
        curve_clamped_knots(knots, c.count, c.closed);
        EXPECT_EQ(knots, c.knots) << c.count << (c.closed ? " closed" : " open");
    }
}

TEST(Curve, NcurUsesItsOwnKnotsOnlyWhenTheyFit)
{
    std::vector<Point> controls = {{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}};
    std::vector<float> own = {0, 0, 0, 0.25f, 1, 1, 1};
    Curve out;
    // The last argument is samples per span.
    curve_evaluate_ncur(out, controls, own, nullptr, 4);
    // Seven knots fit four open points. The non-empty spans are [0, 0.25] and [0.25, 1], so 2
    // spans of 4 samples plus the end point give 9.
    ASSERT_EQ(out.Count(), 9);
    EXPECT_FALSE(out.m_closed);
    ExpectPoint(out.m_points.front(), 0, 0, 0);
    ExpectPoint(out.m_points.back(), 4, 0, 0);
    Curve ctrl = make_curve(controls);
    // Breakpoints k2..k4 = 0, 0.25, 1: sample 4 lies on the interior knot.
    ExpectPoint(out.m_points[4], curve_point(0.25f, ctrl, own, nullptr).x, curve_point(0.25f, ctrl, own, nullptr).y, 0);

    // Eight knots do not fit four open control points: clamped knots replace them.
    std::vector<float> eight = {0, 0, 0, 0.25f, 0.5f, 1, 1, 1};
    Curve replaced;
    curve_evaluate_ncur(replaced, controls, eight, nullptr, 4);
    std::vector<float> clamped;
    // For four open points these are {0, 0, 0, 0.5, 1, 1, 1}, so sample 4 of the replaced curve
    // lies at t = 0.5.
    curve_clamped_knots(clamped, 4, false);
    ASSERT_EQ(replaced.Count(), 9);
    Point expected = curve_point(0.5f, ctrl, clamped, nullptr);
    ExpectPoint(replaced.m_points[4], expected.x, expected.y, expected.z);

    // Knots that decrease or are not finite are treated like knots that do not fit.
    std::vector<float> nan = {0, 0, 0, std::nanf(""), 1, 1, 1};
    Curve fromNan;
    curve_evaluate_ncur(fromNan, controls, nan, nullptr, 4);
    ASSERT_EQ(fromNan.Count(), 9);
    // A NaN interior knot gives the same sample as the eight-knot case, so the clamped knots
    // replaced it too.
    ExpectPoint(fromNan.m_points[4], expected.x, expected.y, expected.z);
}

TEST(Curve, RationalWeightsGiveACircularArc)
{
    // A middle weight of sqrt(0.5), the cosine of half the 90 degree angle, makes this quadratic
    // an exact quarter of the unit circle, so every sample has radius 1.
    const float h = std::sqrt(0.5f);
    std::vector<Point> controls = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    std::vector<float> knots = {0, 0, 0, 1, 1, 1};
    std::vector<float> weights = {1, h, 1};
    Curve out;
    curve_evaluate_ncur(out, controls, knots, &weights, 8);
    // One span of 8 samples plus the end point.
    ASSERT_EQ(out.Count(), 9);
    for (const Point& p : out.m_points)
        EXPECT_NEAR(p.x * p.x + p.y * p.y, 1.0f, 1e-5f);
    // A weight vector of the wrong size counts as all weights 1.
    std::vector<float> two = {1, 1};
    Curve plain;
    curve_evaluate_ncur(plain, controls, knots, &two, 8);
    // With unit weights the curve is the plain quadratic Bezier, and at t = 0.5 it gives x = 0.25
    // * 1 + 0.5 * 1 + 0.25 * 0 = 0.75.
    EXPECT_NEAR(plain.m_points[4].x, 0.75f, 1e-6f);
}

TEST(Curve, PointSumsOnlyTheNonZeroBasisFunctions)
{
    Curve open = make_curve({{0, 0, 0}, {1, 3, 0}, {2, -1, 1}, {4, 2, 0}, {5, 0, 2}, {7, 1, 1}});
    Curve closed = open;
    closed.m_closed = 1;
    std::vector<float> weights = {1, 0.5f, 2, 1, 0.7f, 1.3f};
    for (const Curve* c : {&open, &closed}) {
        std::vector<float> knots;
        curve_clamped_knots(knots, c->Count(), c->m_closed);
        // For the open curve the clamped knots are 0, 0, 0, 0.25, 0.5, ..., so copying knots[3]
        // into knots[4] makes 0.25 a double knot.
        knots[4] = knots[3]; // a double knot too
        for (int i = 0; i <= 40; ++i) {
            float t = i / 40.0f;
            // The null pointer is cast so that both entries of the braced list have the same
            // pointer type.
            for (const std::vector<float>* w : {static_cast<const std::vector<float>*>(nullptr), static_cast<const std::vector<float>*>(&weights)}) {
                Point a = curve_point(t, *c, knots, w), b = full_sum_point(t, *c, knots, w);
                EXPECT_FLOAT_EQ(a.x, b.x) << t;
                EXPECT_FLOAT_EQ(a.y, b.y) << t;
                EXPECT_FLOAT_EQ(a.z, b.z) << t;
            }
        }
    }
}

TEST(Curve, SmooApproximatingCurve)
{
    Curve out;
    // Three points and 5 samples give 6 points on the quadratic Bezier through the end points.
    curve_evaluate_smoo(out, CURVE_SMOOTH_APPROXIMATE, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, 5);
    ASSERT_EQ(out.Count(), 6);
    ExpectPoint(out.m_points.front(), 0, 0, 0);
    ExpectPoint(out.m_points.back(), 2, 0, 0);
    // At t = 0.4, x = 2 * 0.4 * 0.6 * 1 + 0.16 * 2 = 0.8 and y = 2 * 0.4 * 0.6 = 0.48.
    ExpectPoint(out.m_points[2], 0.8f, 0.48f, 0); // t = 0.4 of the quadratic Bezier

    Curve other;
    // A mode value other than the two named ones produces no samples.
    curve_evaluate_smoo(other, 0x20, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}, 5);
    EXPECT_EQ(other.Count(), 0);
}

TEST(Curve, SmooInterpolatingCurvePassesThroughTheData)
{
    std::vector<Point> data = {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {4, 0, 0}};
    Curve out;
    curve_evaluate_smoo(out, CURVE_SMOOTH_INTERPOLATE, data, 3);
    // Four data points give 3 spans of 3 samples plus the end point; data point i is sample 3i,
    // and the end samples are exact.
    ASSERT_EQ(out.Count(), 10);
    EXPECT_FALSE(out.m_closed);
    ExpectPoint(out.m_points[0], 0, 0, 0, 0.0f);
    ExpectPoint(out.m_points[3], 1, 0, 0, 1e-4f);
    ExpectPoint(out.m_points[6], 3, 0, 0, 1e-4f);
    ExpectPoint(out.m_points[9], 4, 0, 0, 0.0f);

    // A bent polyline: the curve still meets every data point at its breakpoint.
    std::vector<Point> bent = {{0, 0, 0}, {1, 2, 0}, {3, 3, 1}, {4, 1, 0}, {6, 0, 2}};
    curve_evaluate_smoo(out, CURVE_SMOOTH_INTERPOLATE, bent, 4);
    // Five points and 4 samples a span give 4 * 4 + 1 = 17 samples, with data point i at sample
    // 4i.
    ASSERT_EQ(out.Count(), 17);
    for (int i = 0; i < 5; ++i)
        ExpectPoint(out.m_points[4 * i], bent[i].x, bent[i].y, bent[i].z, 2e-4f);
}

TEST(Curve, SmooInterpolatingCurveOfAClosedPolygon)
{
    // The last point repeats the first, which marks the polygon as closed.
    std::vector<Point> data = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}};
    Curve out;
    curve_evaluate_smoo(out, CURVE_SMOOTH_INTERPOLATE, data, 5);
    EXPECT_TRUE(out.m_closed);
    // Four distinct corners of 5 samples each, with no repeated end sample.
    ASSERT_EQ(out.Count(), 20);
    for (int i = 0; i < 4; ++i)
        ExpectPoint(out.m_points[5 * i], data[i].x, data[i].y, data[i].z, 2e-4f);
}

TEST(Curve, InterpolationOfDegenerateData)
{
    Curve out;
    // Two points: the segment itself, s samples.
    curve_evaluate_smoo(out, CURVE_SMOOTH_INTERPOLATE, {{0, 0, 0}, {3, 0, 0}}, 3);
    // Four samples at x = 0, 1, 2, 3 along the segment.
    ASSERT_EQ(out.Count(), 4);
    ExpectPoint(out.m_points[1], 1, 0, 0);
    // Data that collapse to one point: that point.
    curve_evaluate_smoo(out, CURVE_SMOOTH_INTERPOLATE, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1.00001f}}, 4);
    ASSERT_EQ(out.Count(), 1);
    ExpectPoint(out.m_points[0], 1, 1, 1);
    // No data, no samples: empty.
    curve_evaluate_smoo(out, CURVE_SMOOTH_INTERPOLATE, {}, 4);
    EXPECT_EQ(out.Count(), 0);
    // Zero samples per span also gives an empty curve, even with valid data.
    curve_evaluate_smoo(out, CURVE_SMOOTH_INTERPOLATE, {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}}, 0);
    EXPECT_EQ(out.Count(), 0);
}

TEST(Curve, CapsOnSamplesAndInterpolationPoints)
{
    Curve out;
    curve_evaluate_smoo(out, CURVE_SMOOTH_APPROXIMATE, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}},
                        KERNEL_MAX_SAMPLES_PER_SPAN + 1);
    EXPECT_EQ(out.Count(), 0);
    std::vector<Point> many;
    // The x coordinates rise, so no two points coincide, and i % 7 keeps the polyline bent.
    for (int i = 0; i <= KERNEL_MAX_INTERPOLATION_POINTS; ++i)
        many.emplace_back(float(i), float(i % 7), 0.0f);
    curve_evaluate_smoo(out, CURVE_SMOOTH_INTERPOLATE, many, 2);
    EXPECT_EQ(out.Count(), 0);
    // At the cap the banded system still solves quickly.
    many.pop_back();
    curve_evaluate_smoo(out, CURVE_SMOOTH_INTERPOLATE, many, 1);
    // With one sample a span, n points give n - 1 spans plus the end point, so the count equals
    // the cap.
    EXPECT_EQ(out.Count(), KERNEL_MAX_INTERPOLATION_POINTS);
}

TEST(Curve, DetectClosed)
{
    // The last point is 0.00005 from the first, so it is dropped and the curve closes; at 0.0002
    // nothing changes.
    Curve near = make_curve({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0.00005f, 0, 0}});
    curve_detect_closed(near);
    EXPECT_TRUE(near.m_closed);
    EXPECT_EQ(near.Count(), 3);
    Curve far = make_curve({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0.0002f, 0, 0}});
    curve_detect_closed(far);
    EXPECT_FALSE(far.m_closed);
    EXPECT_EQ(far.Count(), 4);
    Curve single = make_curve({{0, 0, 0}});
    curve_detect_closed(single);
    EXPECT_FALSE(single.m_closed);
}

TEST(Curve, RemoveDuplicates)
{
    // Both the exact and the 0.00001 repeats merge, and the last point equals the first, which
    // closes the curve, leaving (0,0,0), (1,0,0) and (1,1,0).
    Curve c = make_curve({{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 0, 0.00001f}, {1, 1, 0}, {0, 0, 0}});
    Curve out;
    curve_remove_duplicates(out, c);
    EXPECT_EQ(out.Count(), 3);
    EXPECT_TRUE(out.m_closed);
    // The same curve as source and destination must work.
    curve_remove_duplicates(c, c); // in place
    EXPECT_EQ(c.Count(), 3);
}

TEST(Curve, ResampleDistributesByShare)
{
    Curve c = make_curve({{0, 0, 0}, {4, 0, 0}, {5, 0, 0}});
    Curve out;
    // Edges of length 4 and 1 share 3 extra points; all three go on the first edge, giving unit
    // spacing from 0 to 5.
    ASSERT_TRUE(curve_resample(out, c, 3, CURVE_RESAMPLE_LINEAR));
    ASSERT_EQ(out.Count(), 6);
    for (int i = 0; i < 6; ++i)
        ExpectPoint(out.m_points[i], float(i), 0, 0);

    // Closed curves use their closing edge; Hermite insertion keeps the corners.
    Curve square = make_curve({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true);
    // Four closed edges and 4 extra points give one midpoint per edge.
    ASSERT_TRUE(curve_resample(out, square, 4, CURVE_RESAMPLE_HERMITE));
    ASSERT_EQ(out.Count(), 8);
    EXPECT_TRUE(out.m_closed);
    ExpectPoint(out.m_points[0], 0, 0, 0);
    ExpectPoint(out.m_points[2], 1, 0, 0);
    // With tangents of half the neighbours' difference, as in the Tangents test, the midpoint is
    // (0.5, 0) + ((0.5, -0.5) - (0.5, 0.5)) / 8 = (0.5, -0.125).
    ExpectPoint(out.m_points[1], 0.5f, -0.125f, 0); // bulges outwards with the corner tangents
    ExpectPoint(out.m_points[6], 0, 1, 0);
    EXPECT_NEAR(out.m_points[7].y, 0.5f, 1e-6f); // on the closing edge

    // Degenerate inputs.
    ASSERT_TRUE(curve_resample(out, make_curve({}), 2, CURVE_RESAMPLE_LINEAR));
    EXPECT_EQ(out.Count(), 2);
    ASSERT_TRUE(curve_resample(out, make_curve({{1, 2, 3}}), 2, CURVE_RESAMPLE_LINEAR));
    ASSERT_EQ(out.Count(), 3);
    ExpectPoint(out.m_points[2], 1, 2, 3);
    ASSERT_TRUE(curve_resample(out, make_curve({{1, 1, 1}, {1, 1, 1}}), 3, CURVE_RESAMPLE_LINEAR));
    // With every edge of zero length, the first edge takes all 3 extra points.
    EXPECT_EQ(out.Count(), 5); // every edge of length 0: the first edge takes them all
    // Asking for KERNEL_MAX_CURVE_POINTS extra points fails and leaves the output empty.
    EXPECT_FALSE(curve_resample(out, c, KERNEL_MAX_CURVE_POINTS, CURVE_RESAMPLE_LINEAR));
    EXPECT_EQ(out.Count(), 0);
}

TEST(Curve, DistributingManyExtraPointsIsNotQuadratic)
{
    Curve c;
    for (int i = 0; i < 20000; ++i)
        c.m_points.emplace_back(float(i) + (i % 3) * 0.25f, 0.0f, 0.0f);
    auto start = std::chrono::steady_clock::now();
    std::vector<int> counts = curve_distribute_extra(c, 200000);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    long long sum = 0;
    for (int k : counts)
        sum += k;
    // The counts per edge must add up to exactly the points requested.
    EXPECT_EQ(sum, 200000);
    EXPECT_LT(seconds, 2.0); // a scan per point would take minutes
}

TEST(Curve, NewellNormal)
{
    std::vector<Point> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // A counter-clockwise unit square gives twice its area along +z, and the reversed order flips
    // the sign.
    ExpectPoint(curve_newell_normal(square.data(), 4), 0, 0, 2);
    std::vector<Point> reversed(square.rbegin(), square.rend());
    ExpectPoint(curve_newell_normal(reversed.data(), 4), 0, 0, -2);
    std::vector<Point> line = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    // Three collinear points give the unit +z vector, while two points give the zero vector.
    ExpectPoint(curve_newell_normal(line.data(), 3), 0, 0, 1);
    ExpectPoint(curve_newell_normal(line.data(), 2), 0, 0, 0);
}

TEST(Curve, Distances)
{
    Point closest;
    // The foot is clamped to the nearer end of the segment when it falls outside.
    EXPECT_NEAR(segment_distance({2, 1, 0}, {0, 0, 0}, {1, 0, 0}, &closest), std::sqrt(2.0), 1e-6);
    ExpectPoint(closest, 1, 0, 0);
    EXPECT_NEAR(segment_distance({0.5f, 1, 0}, {0, 0, 0}, {1, 0, 0}, &closest), 1.0, 1e-6);
    ExpectPoint(closest, 0.5f, 0, 0);
    EXPECT_NEAR(segment_distance({-1, 1, 0}, {0, 0, 0}, {1, 0, 0}, &closest), std::sqrt(2.0), 1e-6);
    ExpectPoint(closest, 0, 0, 0);

    Point foot;
    // Two equal points make the line a point, so the distance is simply |(3,4,0)| = 5.
    EXPECT_NEAR(line_distance({3, 4, 0}, {0, 0, 0}, {0, 0, 0}, &foot), 5.0, 1e-6);
    EXPECT_NEAR(line_distance({3, 4, 7}, {0, 0, 0}, {0, 0, 2}, &foot), 5.0, 1e-6);
    // The foot z = 7 lies beyond the second point, so the whole line counts, not just the segment.
    ExpectPoint(foot, 0, 0, 7);

    Curve square = make_curve({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true);
    // Only the closed curve has the edge from (0,1) to (0,0), whose nearest point is at distance
    // 0.5.
    EXPECT_NEAR(curve_distance_to_point({-0.5f, 0.5f, 0}, square, &closest), 0.5, 1e-6); // closing edge
    ExpectPoint(closest, 0, 0.5f, 0);
    square.m_closed = 0; // open: the nearest is a corner
    EXPECT_NEAR(curve_distance_to_point({-0.5f, 0.5f, 0}, square, &closest), std::sqrt(0.5), 1e-6);

    int index = -1;
    Point c(9, 9, 9);
    // With no candidates the call fails and leaves index untouched.
    EXPECT_FALSE(curve_nearest_vertex(square, {}, &index, &c));
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(curve_nearest_vertex(square, {{5, 5, 5}, {0.5f, 0, 0}, {1, 0, 0}}, &index, &c));
    // The candidate on the first edge, (0.5,0,0), is reported before the vertex (1,0,0), while one
    // 0.001 off that edge is not.
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(curve_nearest_vertex(square, {{0.5f, -0.001f, 0}}, &index, &c));
}

TEST(Curve, Tangents)
{
    Curve c = make_curve({{0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {6, 0, 0}});
    std::vector<Point> t;
    // Interior tangents are half the difference of the neighbours: t[1] = 0.5 * (3 - 0) = 1.5. The
    // ends use their one neighbour: t[3] = 0.5 * (6 - 3).
    curve_tangents(t, c, 0.5f);
    ExpectPoint(t[0], 0.5f, 0, 0);
    ExpectPoint(t[1], 1.5f, 0, 0);
    ExpectPoint(t[3], 1.5f, 0, 0);
    ExpectPoint(curve_tangent_at(c.m_points.data(), 4, 0, false, 0.5f), 0.5f, 0, 0);
    // On a closed curve point 0's previous neighbour is point 3: 0.5 * (1 - 6) = -2.5. For point 3
    // the next one wraps to point 0: 0.5 * (0 - 3) = -1.5.
    ExpectPoint(curve_tangent_at(c.m_points.data(), 4, 0, true, 0.5f), -2.5f, 0, 0);
    ExpectPoint(curve_tangent_at(c.m_points.data(), 4, 3, true, 0.5f), -1.5f, 0, 0);
}

TEST(Curve, FewerThanTwoControlPointsGiveNoSamples)
{
    for (int n : {0, 1}) {
        Curve controls;
        controls.m_points.assign(static_cast<size_t>(n), Point(1, 2, 3));
        CurveParams params;
        params.m_controls = &controls;
        Curve out;
        // The stale point shows that Evaluate clears the output rather than leaving it alone.
        out.m_points.push_back({9, 9, 9});
        params.Evaluate(out, 4, nullptr, false);
        EXPECT_EQ(out.Count(), 0) << n;
    }
    // Two control points leave a single breakpoint: the last control point.
    Curve out;
    // Empty knots with two control points still evaluate, giving only the last control point.
    curve_evaluate_ncur(out, {{0, 0, 0}, {2, 0, 0}}, {}, nullptr, 4);
    ASSERT_EQ(out.Count(), 1);
    ExpectPoint(out.m_points[0], 2, 0, 0);
}

TEST(LinearSystem, PivotsAndSingularSystems)
{
    // A zero on the diagonal is swapped with the first later row that can stand in.
    LinearSystem s;
    s.Reset(3);
    // Row 0 has a zero pivot and row 1 can stand in for it. Each right-hand side is a Point, so
    // three systems are solved at once.
    const double a[3][3] = {{0, 1, 0}, {2, 0, 0}, {0, 0, 4}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            s.At(r, c) = a[r][c];
    s.SetRhs(0, {1, 2, 3});
    s.SetRhs(1, {4, 6, 8});
    s.SetRhs(2, {8, 8, 8});
    solve_eliminate(s);
    std::vector<Point> x;
    ASSERT_TRUE(solve_back_substitute(s, x));
    ASSERT_EQ(x.size(), 3u);
    // Row 1 gives 2 * x0 = (4, 6, 8), so x0 = (2, 3, 4). Row 0 gives x1 directly, and row 2 gives
    // x2 = (8, 8, 8) / 4.
    ExpectPoint(x[0], 2, 3, 4);
    ExpectPoint(x[1], 1, 2, 3);
    ExpectPoint(x[2], 2, 2, 2);
    // Release frees the matrix once the solution has been read out.
    solve_release(s);
    EXPECT_TRUE(s.m_matrix.empty());

    // Two equal rows: no solution is made.
    s.Reset(2);
    s.At(0, 0) = s.At(0, 1) = s.At(1, 0) = s.At(1, 1) = 1.0;
    solve_eliminate(s);
    // Two equal rows leave a zero pivot with no row to swap in, so back substitution reports
    // failure.
    EXPECT_FALSE(solve_back_substitute(s, x));
}
