/*
 * Checks the tessellation of CNurbsSurface into a grid of points, unit normals and triangle
 * indices, and the NurbsEvaluator functions behind it. make_surface fills a surface's fields
 * directly from a degree, a knot vector and a net function. The tests call Tessellate with
 * per-span sample counts and read m_points, m_normals and m_indices back, where the sample in
 * column i of row r sits at r * m_samplesU + i. The BothPaths cases run once on the scalar path
 * and once on the packed path. Cases cover spans and creases, knot normalisation and runs, poles,
 * degenerate and rational nets, caching, invalid data and oversized grids.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "math/Cpu.h"
#include "math/Point.h"
#include "geometry/kernel/NurbsEvaluator.h"
#include "geometry/kernel/NurbsSurface.h"

namespace {

// Runs a test once on the scalar path and once on the packed path.
class BothPaths : public ::testing::TestWithParam<int> {
protected:
    // The parameter forces path 0 or 1, and TearDown resets to -1, as the Nurbs cases that force a
    // path themselves do, so a forced path does not carry into later tests.
    void SetUp() override { cpu_set_sse_override(GetParam()); }
    void TearDown() override { cpu_set_sse_override(-1); }
};

using NetFn = std::function<std::vector<float>(int v, int u)>;

// Control counts follow from the knots: knot count minus degree minus one, so 6 knots of degree 2
// give 3 points. The net is filled with v outer and u inner, each point adding every float the net
// function returns: 3, or 4 for rational surfaces, whose callers premultiply the coordinates by
// the weight.
std::unique_ptr<CNurbsSurface> make_surface(int p, int q, std::vector<float> ku, std::vector<float> kv, NetFn point,
                                            bool rational = false)
{
    auto s = std::make_unique<CNurbsSurface>();
    s->m_rational = rational ? 1 : 0;
    s->m_degreeU = p;
    s->m_degreeV = q;
    s->m_knotCountU = static_cast<int>(ku.size());
    s->m_knotCountV = static_cast<int>(kv.size());
    s->m_countU = s->m_knotCountU - p - 1;
    s->m_countV = s->m_knotCountV - q - 1;
    s->m_knotsU = std::move(ku);
    s->m_knotsV = std::move(kv);
    for (int v = 0; v < s->m_countV; ++v) {
        for (int u = 0; u < s->m_countU; ++u) {
            std::vector<float> c = point(v, u);
            s->m_net.insert(s->m_net.end(), c.begin(), c.end());
        }
    }
    return s;
}

std::vector<float> flat(int v, int u)
{
    return {float(u), float(v), 0.0f};
}

std::vector<float> wavy(int v, int u)
{
    return {float(u), float(v), std::sin(0.9f * u) * std::cos(0.7f * v) + 0.1f * u * v};
}

// Builds a clamped, uniform vector of count + degree + 1 knots: degree + 1 zeros, spans - 1 evenly
// spaced interior knots and degree + 1 ones. For example, count 4 and degree 2 give 0, 0, 0, 0.5,
// 1, 1, 1.
std::vector<float> uniform_knots(int count, int degree)
{
    std::vector<float> k;
    int spans = count - degree;
    for (int i = 0; i <= degree; ++i)
        k.push_back(0.0f);
    for (int i = 1; i < spans; ++i)
        k.push_back(float(i) / float(spans));
    for (int i = 0; i <= degree; ++i)
        k.push_back(1.0f);
    return k;
}

Point point_at(const CNurbsSurface& s, int i)
{
    return Point(s.m_points[3 * i], s.m_points[3 * i + 1], s.m_points[3 * i + 2]);
}

Point normal_at(const CNurbsSurface& s, int i)
{
    return Point(s.m_normals[3 * i], s.m_normals[3 * i + 1], s.m_normals[3 * i + 2]);
}

// What a refused or invalid tessellation leaves: no points, normals or indices, and no triangles.
void ExpectEmpty(const CNurbsSurface& s)
{
    EXPECT_TRUE(s.m_points.empty());
    EXPECT_TRUE(s.m_normals.empty());
    EXPECT_TRUE(s.m_indices.empty());
    EXPECT_EQ(s.m_triangleCount, 0);
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Nurbs, BothPaths, ::testing::Values(0, 1));

// Four samples on one span give 5 samples each way. That is 25 points of 3 floats, or 75 floats,
// and 4 x 4 quads of two triangles each, or 32 triangles and 96 indices. With rows of 5, the first
// quad's corners are 0, 1, 5 and 6.
TEST_P(BothPaths, BiquadraticSampleCounts)
{
    auto s = make_surface(2, 2, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 1}, wavy);
    EXPECT_EQ(s->Tessellate(4, 4), 1);
    EXPECT_EQ(s->m_samplesU, 5);
    EXPECT_EQ(s->m_samplesV, 5);
    EXPECT_EQ(s->m_points.size(), 75u);
    EXPECT_EQ(s->m_normals.size(), 75u);
    EXPECT_EQ(s->m_triangleCount, 32);
    EXPECT_EQ(s->m_indices.size(), 96u);
    EXPECT_EQ(s->m_segmentsU, 3);
    // Triangles (a, d, c') and (a, b, d) of the first quad.
    EXPECT_EQ(std::vector<int>(s->m_indices.begin(), s->m_indices.begin() + 6), (std::vector<int>{0, 6, 5, 0, 1, 6}));
    // Corners are the corner control points; the grid's centre is the surface at (0.5, 0.5).
    Point c = point_at(*s, 24);
    EXPECT_NEAR(c.x, 2.0f, 1e-6f);
    EXPECT_NEAR(c.y, 2.0f, 1e-6f);
    EXPECT_NEAR(point_at(*s, 12).x, 1.0f, 1e-6f);

    // Three samples per span: the search takes 4, so again 5 each way.
    EXPECT_EQ(s->Tessellate(3, 3), 1);
    EXPECT_EQ(s->m_samplesU, 5);
    EXPECT_EQ(s->m_samplesV, 5);
}

// Knots 0, 0, 0, 0.5, 1, 1, 1 make two spans in u, so 2 * 3 + 1 = 7 samples. The single v span
// with 2 samples gives 3.
TEST_P(BothPaths, KnotsAtTheMiddleAndCreases)
{
    const int S = 3;
    // The middle is a knot: each span gets S samples.
    auto simple = make_surface(2, 1, {0, 0, 0, 0.5f, 1, 1, 1}, {0, 0, 1, 1}, flat);
    simple->Tessellate(S, 2);
    EXPECT_EQ(simple->m_samplesU, 2 * S + 1);
    EXPECT_EQ(simple->m_samplesV, 3);

    // A double knot adds a crease record: one more column, at the same place as its neighbour.
    auto crease = make_surface(2, 1, {0, 0, 0, 0.5f, 0.5f, 1, 1, 1}, {0, 0, 1, 1},
                               [](int v, int u) { return std::vector<float>{float(u), float(v), u == 2 ? 1.0f : 0.0f}; });
    // The doubled knot leaves 8 - 2 - 1 = 5 control points. For a quadratic, a knot of
    // multiplicity two makes the surface pass through control point 2, the one with z = 1, at u =
    // 0.5.
    crease->Tessellate(S, 2);
    const int U = crease->m_samplesU;
    ASSERT_EQ(U, 2 * S + 2);
    for (int row = 0; row < crease->m_samplesV; ++row) {
        Point a = point_at(*crease, row * U + S), b = point_at(*crease, row * U + S + 1);
        EXPECT_FLOAT_EQ(a.x, b.x);
        EXPECT_FLOAT_EQ(a.z, b.z);
        EXPECT_NEAR(a.z, 1.0f, 1e-5f); // the surface passes through the crease's control point
    }
}

// Knots on [2, 4] and [-1, 3] give the same samples as on [0, 1], while m_knotsU keeps the values
// it was given.
TEST_P(BothPaths, KnotsAreNormalisedWithoutTouchingTheControlData)
{
    auto shifted = make_surface(2, 2, {2, 2, 2, 4, 4, 4}, {-1, -1, -1, 3, 3, 3}, wavy);
    auto unit = make_surface(2, 2, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 1}, wavy);
    shifted->Tessellate(4, 4);
    unit->Tessellate(4, 4);
    EXPECT_EQ(shifted->m_points, unit->m_points);
    EXPECT_EQ(shifted->m_knotsU, (std::vector<float>{2, 2, 2, 4, 4, 4}));
}

// A run of three equal interior knots in a quadratic: nurbs_adjust_knot_runs lifts the last above
// 0.5 and keeps the vector non-decreasing. Tessellating at 4, then 5, then 4 again must reproduce
// the first samples and leave m_knotsU as given, so no nudge lands on top of an earlier one.
TEST_P(BothPaths, KnotRunNudgeIsAppliedOnceAndNeverDecreases)
{
    // Three equal interior knots of a quadratic: the last moves forward, but not past the next
    // knot, which here is very close.
    std::vector<float> knots = {0, 0, 0, 0.5f, 0.5f, 0.5f, 0.5000001f, 1, 1, 1};
    std::vector<float> adjusted = knots;
    nurbs_adjust_knot_runs(adjusted, 2);
    for (size_t i = 1; i < adjusted.size(); ++i)
        EXPECT_LE(adjusted[i - 1], adjusted[i]) << i;
    EXPECT_GT(adjusted[5], 0.5f);

    auto s = make_surface(2, 2, knots, uniform_knots(4, 2), wavy);
    s->Tessellate(4, 4);
    std::vector<float> first = s->m_points;
    s->Tessellate(5, 5);
    s->Tessellate(4, 4); // the same counts again after another tessellation: the same samples
    EXPECT_EQ(s->m_points, first);
    EXPECT_EQ(s->m_knotsU, knots);
    for (float f : s->m_points)
        EXPECT_TRUE(std::isfinite(f));
}

// Every control point has z = 0, so every normal, including those on the collapsed row, must be ±z
// and face the same side as the last sample's normal.
TEST_P(BothPaths, PoleNormalComesFromAMovedSample)
{
    // Row v = 0 collapses to one point: the u derivative vanishes there.
    auto s = make_surface(2, 2, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 1}, [](int v, int u) {
        return v == 0 ? std::vector<float>{0, 0, 0} : std::vector<float>{float(u) - 1.0f, float(v), 0};
    });
    s->Tessellate(4, 4);
    const int n = s->m_samplesU * s->m_samplesV;
    for (int i = 0; i < n; ++i) {
        Point nm = normal_at(*s, i);
        EXPECT_NEAR(nm.x, 0.0f, 1e-5f) << i;
        EXPECT_NEAR(nm.y, 0.0f, 1e-5f) << i;
        EXPECT_NEAR(std::fabs(nm.z), 1.0f, 1e-5f) << i;
        EXPECT_EQ(nm.z > 0, normal_at(*s, n - 1).z > 0) << i; // one side throughout
    }
}

// All control points are (1, 2, 3), so the surface is one point with no tangents, yet every normal
// must have unit length.
TEST_P(BothPaths, DegenerateSurfaceStillHasDefinedNormals)
{
    auto s = make_surface(2, 2, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 1},
                          [](int, int) { return std::vector<float>{1, 2, 3}; });
    EXPECT_EQ(s->Tessellate(3, 3), 1);
    for (size_t i = 0; i < s->m_normals.size(); i += 3) {
        double len = std::sqrt(double(s->m_normals[i]) * s->m_normals[i] + double(s->m_normals[i + 1]) * s->m_normals[i + 1] +
                               double(s->m_normals[i + 2]) * s->m_normals[i + 2]);
        EXPECT_NEAR(len, 1.0, 1e-6);
    }
}

// The net stores x * w, y * w, z * w and w. The middle control point (1, 1) with weight sqrt(0.5)
// makes an exact quarter circle, so each sample lies at distance 1 from the z axis and its normal
// is ±(x, y, 0).
TEST_P(BothPaths, RationalCylinder)
{
    const float h = std::sqrt(0.5f);
    // A quarter circle in u (weights 1, h, 1), straight in v.
    auto s = make_surface(2, 1, {0, 0, 0, 1, 1, 1}, {0, 0, 1, 1},
                          [h](int v, int u) {
                              const float xy[3][2] = {{1, 0}, {1, 1}, {0, 1}};
                              const float w = u == 1 ? h : 1.0f;
                              return std::vector<float>{xy[u][0] * w, xy[u][1] * w, float(v) * w, w};
                          },
                          true);
    s->Tessellate(8, 3);
    const int n = s->m_samplesU * s->m_samplesV;
    ASSERT_GT(n, 0);
    for (int i = 0; i < n; ++i) {
        Point p = point_at(*s, i), nm = normal_at(*s, i);
        EXPECT_NEAR(p.x * p.x + p.y * p.y, 1.0f, 1e-5f);
        // Normals are radial.
        EXPECT_NEAR(std::fabs(nm.x * p.x + nm.y * p.y), 1.0f, 1e-4f);
        EXPECT_NEAR(nm.z, 0.0f, 1e-5f);
    }
}

// A rational cubic 9 x 9 net with weights from 0.6 to 1.0 is tessellated once on each path. Points
// may differ by 2e-5 and normals by 2e-4, but the indices must match exactly.
TEST(Nurbs, ScalarAndFastPathsAgree)
{
    const int n = 9;
    auto make = [n] {
        return make_surface(3, 3, uniform_knots(n, 3), uniform_knots(n, 3),
                            [](int v, int u) {
                                float w = 0.6f + 0.1f * ((u * 7 + v * 3) % 5);
                                std::vector<float> p = wavy(v, u);
                                return std::vector<float>{p[0] * w, p[1] * w, p[2] * w, w};
                            },
                            true);
    };
    auto scalar = make();
    auto fast = make();
    cpu_set_sse_override(0);
    scalar->Tessellate(6, 7);
    cpu_set_sse_override(1);
    fast->Tessellate(6, 7);
    cpu_set_sse_override(-1);
    ASSERT_EQ(scalar->m_points.size(), fast->m_points.size());
    ASSERT_GT(scalar->m_points.size(), 0u);
    for (size_t i = 0; i < scalar->m_points.size(); ++i)
        EXPECT_NEAR(scalar->m_points[i], fast->m_points[i], 2e-5f) << i;
    for (size_t i = 0; i < scalar->m_normals.size(); ++i)
        EXPECT_NEAR(scalar->m_normals[i], fast->m_normals[i], 2e-4f) << i;
    EXPECT_EQ(scalar->m_indices, fast->m_indices);
}

// The sample records are rebuilt from the same degrees, control counts, knots and requested
// samples, with a cap of 1 << 20. Their counts must equal the grid's, and samples from every third
// row and second column are recomputed by nurbs_point_normal and compared with the grid at vi *
// us.Count() + ui.
TEST(Nurbs, GridAgreesWithDirectEvaluation)
{
    auto s = make_surface(3, 2, uniform_knots(6, 3), uniform_knots(5, 2), wavy);
    cpu_set_sse_override(0);
    s->Tessellate(5, 4);
    cpu_set_sse_override(-1);
    // Rebuild the records and evaluate a few samples point by point.
    std::vector<float> ku = s->m_knotsU, kv = s->m_knotsV;
    NurbsSurfaceView view;
    view.degreeU = 3;
    view.degreeV = 2;
    view.countU = 6;
    view.countV = 5;
    view.knotsU = &ku;
    view.knotsV = &kv;
    view.net = s->m_net.data();
    NurbsSamples us, vs;
    ASSERT_TRUE(nurbs_build_samples(us, 3, 6, ku, 5, true, 1 << 20));
    ASSERT_TRUE(nurbs_build_samples(vs, 2, 5, kv, 4, true, 1 << 20));
    ASSERT_EQ(us.Count(), s->m_samplesU);
    ASSERT_EQ(vs.Count(), s->m_samplesV);
    for (int vi = 0; vi < vs.Count(); vi += 3) {
        for (int ui = 0; ui < us.Count(); ui += 2) {
            double point[3], normal[3];
            NurbsBasisRef u{us.records[ui].span, us.Values(ui), us.Derivatives(ui)};
            NurbsBasisRef v{vs.records[vi].span, vs.Values(vi), vs.Derivatives(vi)};
            ASSERT_EQ(nurbs_point_normal(view, u, v, true, point, normal), 0);
            int i = vi * us.Count() + ui;
            EXPECT_NEAR(point_at(*s, i).z, point[2], 1e-6);
            EXPECT_NEAR(normal_at(*s, i).x, normal[0], 1e-6);
        }
    }
}

// With s = 0.75, the true derivative of s^3 is -3s^2, so an expected -s^2 shows the derivatives
// are divided by the degree, 3. They sum to 0 because the values sum to 1.
TEST(Nurbs, BasisFunctionsAndDerivatives)
{
    // Cubic Bezier: Bernstein values; derivatives divided by the degree.
    std::vector<float> k = {0, 0, 0, 0, 1, 1, 1, 1};
    double values[4], derivatives[4];
    nurbs_basis(0.25, 3, 3, k.data(), values, derivatives);
    const double t = 0.25, s = 0.75;
    EXPECT_NEAR(values[0], s * s * s, 1e-12);
    EXPECT_NEAR(values[1], 3 * t * s * s, 1e-12);
    EXPECT_NEAR(values[2], 3 * t * t * s, 1e-12);
    EXPECT_NEAR(values[3], t * t * t, 1e-12);
    EXPECT_NEAR(derivatives[0], -s * s, 1e-12);
    EXPECT_NEAR(derivatives[3], t * t, 1e-12);
    EXPECT_NEAR(derivatives[0] + derivatives[1] + derivatives[2] + derivatives[3], 0.0, 1e-12);
}

// Over [0, 1], 4 steps put a sample on 0.5 and 3 do not, so 3 becomes 4. Over [0.4, 0.7] the
// target lies 0.1 from the start, and the chosen count must place a sample within half the
// requested step, 0.3 / 7 / 2 or about 0.021, of it.
TEST(Nurbs, MidSpanSampleSearch)
{
    EXPECT_EQ(nurbs_mid_span_samples(0, 1, 0.5, 4), 4);
    EXPECT_EQ(nurbs_mid_span_samples(0, 1, 0.5, 3), 4);
    int m = nurbs_mid_span_samples(0.4, 0.7, 0.5, 7);
    double step = 0.3 / m, r = std::fmod(0.1, step);
    EXPECT_LT(std::min(r, step - r), 0.3 / 7 / 2);
}

// Tessellate returns 1 when it rebuilds and 0 when it reuses the stored grid, whose point buffer
// then stays in place. Two calls with 1 both rebuild, yet a request for 2 after them reuses that
// grid.
TEST(Nurbs, TessellationIsCachedBySampleCounts)
{
    auto s = make_surface(2, 2, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 1}, wavy);
    EXPECT_EQ(s->Tessellate(4, 4), 1);
    const float* points = s->m_points.data();
    EXPECT_EQ(s->Tessellate(4, 4), 0);
    EXPECT_EQ(s->m_points.data(), points);
    EXPECT_EQ(s->Tessellate(5, 4), 1);
    EXPECT_EQ(s->m_samplesU, 7); // 5 samples miss the middle, 6 hit it
    // Below 2 counts as 2 and never matches the stored count.
    EXPECT_EQ(s->Tessellate(1, 4), 1);
    EXPECT_EQ(s->m_segmentsU, 1);
    EXPECT_EQ(s->Tessellate(1, 4), 1);
    EXPECT_EQ(s->Tessellate(2, 4), 0);
}

// Each case spoils one field of a surface that starts valid. HasValidControlData must then reject
// it, Tessellate must report a rebuild with all outputs empty, and a second call with the same
// counts returns 0, so the empty result is cached too.
TEST(Nurbs, InvalidControlDataGiveAnEmptyTessellation)
{
    struct Case {
        const char* what;
        std::function<void(CNurbsSurface&)> spoil;
    } cases[] = {
        {"degree 0", [](CNurbsSurface& s) { s.m_degreeU = 0; }},
        {"degree 11", [](CNurbsSurface& s) {
             s.m_degreeU = 11;
             s.m_countU = 1;
         }},
        {"too few control points", [](CNurbsSurface& s) {
             s.m_countU = 2;
             s.m_degreeU = 3;
         }},
        {"NaN knot", [](CNurbsSurface& s) { s.m_knotsU[3] = std::numeric_limits<float>::quiet_NaN(); }},
        {"infinite knot", [](CNurbsSurface& s) { s.m_knotsV.back() = std::numeric_limits<float>::infinity(); }},
        {"decreasing knots", [](CNurbsSurface& s) { s.m_knotsU[3] = -1.0f; }},
        {"first equals last", [](CNurbsSurface& s) { s.m_knotsV.assign(s.m_knotsV.size(), 0.5f); }},
        {"knot count", [](CNurbsSurface& s) { s.m_knotCountU += 1; }},
        {"net too short", [](CNurbsSurface& s) { s.m_net.pop_back(); }},
        {"NaN control point", [](CNurbsSurface& s) { s.m_net[4] = std::numeric_limits<float>::quiet_NaN(); }},
        {"rational without weights", [](CNurbsSurface& s) { s.m_rational = 1; }},
    };
    for (const Case& c : cases) {
        auto s = make_surface(2, 2, {0, 0, 0, 0.5f, 1, 1, 1}, {0, 0, 0, 1, 1, 1}, wavy);
        ASSERT_TRUE(s->HasValidControlData());
        c.spoil(*s);
        EXPECT_FALSE(s->HasValidControlData()) << c.what;
        EXPECT_EQ(s->Tessellate(4, 4), 1) << c.what;
        ExpectEmpty(*s);
        EXPECT_EQ(s->Tessellate(4, 4), 0) << c.what;
    }
}

// A count of 2000000000 leaves the grid empty, while the lowest int counts as 2, so one span gives
// 3 samples. uniform_knots(20000, 1) makes 19999 linear spans: 1000 samples on each is refused,
// while 2 on each give 2 * 19999 + 1 = 39999 columns.
TEST(Nurbs, HugeSampleCountsAreCapped)
{
    auto s = make_surface(2, 2, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 1, 1, 1}, wavy);
    EXPECT_EQ(s->Tessellate(2000000000, 4), 1);
    ExpectEmpty(*s);
    EXPECT_EQ(s->Tessellate(-2147483647 - 1, 4), 1); // counts as 2
    EXPECT_EQ(s->m_samplesU, 3);

    // Many spans times many samples: beyond the grid cap, refused before any work.
    std::vector<float> knots = uniform_knots(20000, 1);
    auto wide = make_surface(1, 1, knots, {0, 0, 1, 1}, [](int v, int u) { return std::vector<float>{float(u), float(v), 0}; });
    EXPECT_EQ(wide->Tessellate(1000, 1000), 1);
    ExpectEmpty(*wide);
    EXPECT_EQ(wide->Tessellate(2, 2), 1);
    EXPECT_EQ(wide->m_samplesU, 2 * 19999 + 1);
}
