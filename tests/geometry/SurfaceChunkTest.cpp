#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>

#include "geometry/model/QEMReader.h"
#include "geometry/model/QemSurfaceMesh.h"
#include "support/JpegMaker.h"
#include "support/ModelFixtures.h"

namespace {

using Vec = CQemWriter::Vec;
using CurveChunk = CQemWriter::CurveChunk;
using CurveKind = CQemWriter::CurveKind;

CurveChunk curv(std::vector<Vec> points)
{
    CurveChunk c;
    c.points = std::move(points);
    return c;
}

CurveChunk ncur(std::vector<Vec> controls, std::vector<float> knots, int samples)
{
    CurveChunk c;
    c.kind = CurveKind::Ncur;
    c.points = std::move(controls);
    c.knots = std::move(knots);
    c.samples = samples;
    return c;
}

CurveChunk smoo(int kind, std::vector<Vec> points, int samples)
{
    CurveChunk c;
    c.kind = CurveKind::Smoo;
    c.smoothKind = kind;
    c.points = std::move(points);
    c.samples = samples;
    return c;
}

// A ten-point loop, written with its first point repeated at the end. Its two long edges (the
// fifth and the ninth) receive the two points that pad it to twelve, so points 0 to 3 stay first.
CurveChunk ten_point_loop()
{
    return curv({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0}, {0, 4, 0},
                 {0, 1, 0}, {0, 0, 0}});
}

// A closed square in the z = 0 plane away from the z axis, so a path along z does not touch it.
CurveChunk far_square()
{
    return curv({{2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2, 1, 0}, {2, 0, 0}});
}

CurveChunk other_tag()
{
    CurveChunk c;
    c.kind = CurveKind::Other;
    return c;
}

int load(CQEMReader& r, CQemWriter& w)
{
    const std::vector<unsigned char> file = w.Finish();
    return r.LoadMemory(file.data(), file.size());
}

// A model of one group (id 7) whose chunks the callback writes.
int load_group(CQEMReader& r, const std::function<void(CQemWriter&)>& chunks)
{
    CQemWriter w;
    w.Grou(7);
    chunks(w);
    w.GrouEnd().Eof();
    return load(r, w);
}

Point vertex(CQEMReader& r, int shape, int v)
{
    const float* p = r.GetVertices(shape) + 3 * v;
    return Point(p[0], p[1], p[2]);
}

// Triangle indices in range, finite vertices inside the group box, unit normals on every vertex a
// triangle uses, and every non-degenerate triangle facing the way its corners' normals point.
void expect_sane(CQEMReader& r, int shape, const ShapeGroup& group)
{
    SCOPED_TRACE(shape);
    const int v = r.GetVertexCount(shape), t = r.GetTriangleCount(shape);
    ASSERT_GT(v, 0);
    ASSERT_GT(t, 0);
    const int* tri = r.GetTriangles(shape);
    const float* n = r.GetNormals(shape);
    ASSERT_NE(n, nullptr);
    std::vector<bool> used(std::size_t(v), false);
    for (int k = 0; k < 3 * t; ++k) {
        ASSERT_TRUE(tri[k] >= 0 && tri[k] < v);
        used[std::size_t(tri[k])] = true;
    }
    for (int i = 0; i < v; ++i) {
        const Point p = vertex(r, shape, i);
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        const float c[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k) {
            EXPECT_GE(c[k], group.min[k]);
            EXPECT_LE(c[k], group.max[k]);
        }
        if (used[std::size_t(i)]) {
            const float* m = n + 3 * i;
            EXPECT_NEAR(std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]), 1.0f, 1e-4f) << "vertex " << i;
        }
    }
    for (int k = 0; k < t; ++k) {
        const Point a = vertex(r, shape, tri[3 * k]), b = vertex(r, shape, tri[3 * k + 1]),
                    c = vertex(r, shape, tri[3 * k + 2]);
        const Point e1(b.x - a.x, b.y - a.y, b.z - a.z), e2(c.x - a.x, c.y - a.y, c.z - a.z);
        const Point f(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x);
        if (f.Length() < 1e-6f)
            continue;
        float sum[3] = {0, 0, 0};
        for (int corner = 0; corner < 3; ++corner)
            for (int a3 = 0; a3 < 3; ++a3)
                sum[a3] += n[3 * tri[3 * k + corner] + a3];
        EXPECT_GT(f.x * sum[0] + f.y * sum[1] + f.z * sum[2], 0.0f) << "triangle " << k;
    }
}

void expect_box(const float* min, const float* max, Point lo, Point hi)
{
    EXPECT_NEAR(min[0], lo.x, 1e-5f);
    EXPECT_NEAR(min[1], lo.y, 1e-5f);
    EXPECT_NEAR(min[2], lo.z, 1e-5f);
    EXPECT_NEAR(max[0], hi.x, 1e-5f);
    EXPECT_NEAR(max[1], hi.y, 1e-5f);
    EXPECT_NEAR(max[2], hi.z, 1e-5f);
}

void expect_point(const Point& p, const Point& q)
{
    EXPECT_NEAR(p.x, q.x, 1e-5f);
    EXPECT_NEAR(p.y, q.y, 1e-5f);
    EXPECT_NEAR(p.z, q.z, 1e-5f);
}

} // namespace

TEST(SurfaceChunks, EverySurfaceChunkDrawsAShape)
{
    CQEMReader r(32);
    ASSERT_EQ(load_group(r,
                         [](CQemWriter& w) {
                             w.Coon({ten_point_loop()});
                             // Four sides of the unit square; the second one runs backwards.
                             w.Coon({curv({{0, 0, 0}, {0.5f, 0, 0}, {1, 0, 0}}), curv({{1, 1, 0}, {1, 0, 0}}),
                                     curv({{1, 1, 0}, {0, 1, 0}}), curv({{0, 1, 0}, {0, 0, 0}})});
                             // Translate mode without the first turn (option 0x13).
                             w.Swee(0x60, 1.0f, {far_square(), curv({{0, 0, 0}, {0, 0, 1}})});
                             // A segment carried between two rails.
                             w.Swee(0, 1.0f,
                                    {curv({{0, 0, 0}, {1, 0, 0}}), curv({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}}),
                                     curv({{1, 0, 0}, {1, 0, 1}, {1, 0, 2}})});
                             w.Extr(0, {curv({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}}),
                                        curv({{1, 0, 0}, {1, 0, 1}, {2, 0, 2}})});
                         }),
              0)
        << r.GetError();
    ASSERT_EQ(r.m_numShapes, 5);
    const ShapeGroup* g = r.FindGroupById(7);
    ASSERT_NE(g, nullptr);
    for (int i = 0; i < 5; ++i) {
        expect_sane(r, i, *g);
        EXPECT_EQ(r.GetShape(i)->built, 1);
    }

    // The ten-point loop: padded to twelve points, cut into four sides of four, a 4 x 4 patch
    // whose first row is the loop's first four points; 9 quads.
    EXPECT_EQ(r.GetVertexCount(0), 16);
    EXPECT_EQ(r.GetTriangleCount(0), 18);
    for (int i = 0; i < 4; ++i)
        expect_point(vertex(r, 0, i), {float(i), 0, 0});
    // The four curves equalised to three points: a 3 x 3 patch of the unit square.
    EXPECT_EQ(r.GetVertexCount(1), 9);
    expect_point(vertex(r, 1, 4), {0.5f, 0.5f, 0});
    // Two profile copies of a closed square, the columns wrapped: 4 quads.
    EXPECT_EQ(r.GetTriangleCount(2), 8);
    expect_point(vertex(r, 2, 0), {-0.5f, -0.5f, 1});
    expect_point(vertex(r, 2, 4), {-0.5f, -0.5f, 0});
    // Three copies of the segment, one per rail point: a 2 x 1 strip of quads.
    EXPECT_EQ(r.GetTriangleCount(3), 4);
    // Three copies of the square, the last one doubled in size about the touching point.
    EXPECT_EQ(r.GetTriangleCount(4), 16);

    // The group box and the model box hold every surface vertex.
    expect_box(g->min, g->max, {-2, -2, 0}, {3, 4, 2});
    expect_box(r.GetBoundingBox(), r.GetBoundingBox() + 3, {-2, -2, 0}, {3, 4, 2});
}

TEST(SurfaceChunks, HostileInputFixtureDrawsItsSurfaces)
{
    for (auto& [name, writer] : grammar_fixtures()) {
        if (name != "meshed-surfaces")
            continue;
        CQEMReader r(32);
        ASSERT_EQ(load(r, writer), 0) << r.GetError();
        const ShapeGroup* g = r.FindGroupByName("surfaces");
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(r.m_numShapes, 3);
        for (int i = 0; i < 3; ++i)
            expect_sane(r, i, *g);
        // The procedural texture and the material image both get coordinates.
        EXPECT_NE(r.GetTexCoords(1), nullptr);
        EXPECT_NE(r.GetTexCoords(2), nullptr);
        return;
    }
    FAIL() << "no meshed-surfaces fixture";
}

TEST(SurfaceChunks, CurvesBecomeKernelCurves)
{
    CQemWorkBudget budget(1 << 20);
    Curve out;
    QemCurveRecord points;
    points.kind = QemCurveKind::Points;
    points.points = {{0, 0, 0}, {1, 0, 0}};
    ASSERT_TRUE(qem_curve_from_record(points, out, budget));
    EXPECT_EQ(out.Count(), 2);

    // SMOO of kind 0x20: its points are dropped, the curve is empty.
    QemCurveRecord other;
    other.kind = QemCurveKind::Smooth;
    other.smoothKind = 0x20;
    other.samples = 4;
    other.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    ASSERT_TRUE(qem_curve_from_record(other, out, budget));
    EXPECT_EQ(out.Count(), 0);

    // SMOO 0x40 through four points in a row, three samples per span.
    QemCurveRecord interp = other;
    interp.smoothKind = 0x40;
    interp.samples = 3;
    interp.points = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    ASSERT_TRUE(qem_curve_from_record(interp, out, budget));
    ASSERT_EQ(out.Count(), 10);
    expect_point(out.m_points[3], {1, 0, 0});

    // NCUR with knots of its own and rational weights: first and last control points pinned.
    QemCurveRecord nurbs;
    nurbs.kind = QemCurveKind::Nurbs;
    nurbs.points = {{0, 0, 0}, {0, 0, 1}, {0, 1, 2}, {0, 0, 3}};
    nurbs.knots = {0, 0, 0, 0.5f, 1, 1, 1};
    nurbs.rational = 1;
    nurbs.weights = {1, 2, 1, 1};
    nurbs.samples = 4;
    ASSERT_TRUE(qem_curve_from_record(nurbs, out, budget));
    ASSERT_EQ(out.Count(), 9);
    expect_point(out.m_points.back(), {0, 0, 3});

    // Non-finite points are refused.
    points.points[1].x = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(qem_curve_from_record(points, out, budget));
    EXPECT_EQ(out.Count(), 0);
}

TEST(SurfaceChunks, ClosingRuleFollowsTheCurvePlace)
{
    // A COON whose only curve ends where it starts is a closed loop and makes a patch; the same
    // loop without its last point is open and makes none.
    CurveChunk open = ten_point_loop();
    open.points.pop_back();
    CQEMReader r(32);
    ASSERT_EQ(load_group(r, [&](CQemWriter& w) { w.Coon({ten_point_loop()}).Coon({open}); }), 0);
    EXPECT_EQ(r.GetVertexCount(0), 16);
    EXPECT_EQ(r.GetVertexCount(1), 0);
    EXPECT_EQ(r.GetTriangleCount(1), 0);

    // A sweep's profile and path are closed by the rule: the tube wraps both ways. A second rail
    // is not: a rail that comes back to its start keeps its last point.
    ASSERT_EQ(load_group(r,
                         [](CQemWriter& w) {
                             w.Swee(0x60, 1.0f,
                                    {far_square(), curv({{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 0, 0}})});
                             w.Swee(0, 1.0f,
                                    {curv({{0, 0, 0}, {1, 0, 0}}), curv({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}}),
                                     curv({{1, 0, 0}, {1, 0, 1}, {1, 0, 0}})});
                         }),
              0);
    // 3 path points x 4 profile points, wrapped both ways: 12 quads.
    EXPECT_EQ(r.GetTriangleCount(0), 24);
    // The second rail kept its last point: the last copy of the segment (row 0) ends there.
    EXPECT_EQ(r.GetTriangleCount(1), 4);
    expect_point(vertex(r, 1, 0), {0, 0, 2});
    expect_point(vertex(r, 1, 1), {1, 0, 0});
}

TEST(SurfaceChunks, SurfacesWithoutAMeshLeaveTheRestAlone)
{
    CQEMReader r(32);
    ASSERT_EQ(load_group(r,
                         [](CQemWriter& w) {
                             // Two curves that form a loop: neither one nor four.
                             w.Coon({curv({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}), curv({{1, 1, 0}, {0, 0, 0}})});
                             // The SMOO 0x20 curve is empty, so the loop has a gap.
                             w.Coon({curv({{0, 0, 0}, {1, 0, 0}}), smoo(0x20, {{1, 0, 0}, {1, 1, 0}}, 4),
                                     curv({{1, 1, 0}, {0, 1, 0}}), curv({{0, 1, 0}, {0, 0, 0}})});
                             // Rails that do not touch the profile.
                             w.Swee(0, 1.0f,
                                    {curv({{5, 5, 5}, {6, 5, 5}}), curv({{0, 0, 0}, {0, 0, 1}}),
                                     curv({{1, 0, 0}, {1, 0, 1}})});
                             w.Shap().Itrs({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}).ShapEnd();
                         }),
              0);
    ASSERT_EQ(r.m_numShapes, 4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r.GetVertexCount(i), 0);
        EXPECT_EQ(r.GetTriangleCount(i), 0);
    }
    EXPECT_EQ(r.GetTriangleCount(3), 1);
    // Only the triangle grows the box.
    const ShapeGroup* g = r.FindGroupById(7);
    ASSERT_NE(g, nullptr);
    expect_box(g->min, g->max, {0, 0, 0}, {1, 1, 0});
}

TEST(SurfaceChunks, TexturedSurfacesGetTextureCoordinates)
{
    CQEMReader r(32);
    ASSERT_EQ(load_group(r,
                         [](CQemWriter& w) {
                             w.Coon({ten_point_loop()}, [](CQemWriter& m) {
                                 CQemWriter::MaterialEntry mat;
                                 mat.width = mat.height = 8;
                                 mat.jpeg = jpeg_make_solid(8, 8, {0, 255, 0}, 90);
                                 m.Matl({mat});
                             });
                         }),
              0)
        << r.GetError();
    const float* uv = r.GetTexCoords(0);
    ASSERT_NE(uv, nullptr);
    // Box mapping: u along x (3 wide), v along y (4 high), both divided by the longest extent.
    ASSERT_EQ(r.GetVertexCount(0), 16);
    for (int i = 0; i < 16; ++i) {
        const Point p = vertex(r, 0, i);
        EXPECT_NEAR(uv[2 * i], p.y / 4, 1e-5f);
        EXPECT_NEAR(uv[2 * i + 1], p.x / 4, 1e-5f);
    }
}

TEST(SurfaceChunks, TheBudgetIsChargedBeforeTheWork)
{
    QemSurfaceRecord coons;
    coons.kind = QemSurfaceKind::Coons;
    coons.curves.resize(1);
    coons.curves[0].kind = QemCurveKind::Points;
    for (const Vec& v : ten_point_loop().points)
        coons.curves[0].points.push_back({v.x, v.y, v.z});

    // 16 grid points and their triangles (two a point at most) fit into 48, and use them up.
    Mesh shape;
    CQemWorkBudget work(48);
    EXPECT_TRUE(qem_build_surface_mesh(coons, shape, work));
    EXPECT_EQ(work.Left(), 0);
    EXPECT_EQ(shape.renderVertexCount, 16);
    // Beyond the budget the file is refused before the work.
    Mesh refused;
    EXPECT_THROW(qem_build_surface_mesh(coons, refused, work), QemFormatError);
    EXPECT_EQ(refused.renderVertexCount, 0);

    // A curve's samples are charged too: a path of 1 + 256 * 3 samples cannot be evaluated on 100.
    QemCurveRecord path;
    path.kind = QemCurveKind::Nurbs;
    path.points = {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}};
    path.knots = {0, 0, 0, 1, 1, 1};
    path.samples = 256;
    Curve out;
    CQemWorkBudget small(100);
    EXPECT_THROW(qem_curve_from_record(path, out, small), QemFormatError);
    EXPECT_EQ(small.Left(), 100);
    EXPECT_EQ(out.Count(), 0);
    CQemWorkBudget enough(2000);
    EXPECT_TRUE(qem_curve_from_record(path, out, enough));
    EXPECT_EQ(out.Count(), 257);
    EXPECT_LT(enough.Left(), 2000 - 256);
}

TEST(SurfaceChunks, HostileSurfacesLoadOrFailCleanly)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const CurveChunk up = curv({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}});
    std::vector<Vec> many(5000);
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i] = {float(i), float(i % 7), 0};
    using Build = std::function<void(CQemWriter&)>;
    const std::vector<std::pair<const char*, Build>> cases = {
        {"NaN knots", [&](CQemWriter& w) { w.Swee(0x60, 1, {far_square(), ncur({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}}, {0, nan, 0, 1, 1, 1}, 4)}); }},
        {"degree 0 knots", [&](CQemWriter& w) { w.Swee(0x60, 1, {far_square(), ncur({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}}, {0, 0.5f, 1}, 4)}); }},
        {"decreasing knots", [&](CQemWriter& w) { w.Swee(0x60, 1, {far_square(), ncur({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}}, {1, 1, 1, 0, 0, 0}, 4)}); }},
        {"no control points", [&](CQemWriter& w) { w.Swee(0x60, 1, {far_square(), ncur({}, {}, 4)}); }},
        {"one control point", [&](CQemWriter& w) { w.Swee(0x60, 1, {far_square(), ncur({{0, 0, 0}}, {0, 0, 0, 1}, 4)}); }},
        {"huge samples", [&](CQemWriter& w) { w.Swee(0x60, 1, {far_square(), ncur({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}}, {0, 0, 0, 1, 1, 1}, INT_MAX)}); }},
        {"negative samples", [&](CQemWriter& w) { w.Swee(0x60, 1, {far_square(), ncur({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}}, {0, 0, 0, 1, 1, 1}, INT_MIN)}); }},
        {"NaN weights",
         [&](CQemWriter& w) {
             CurveChunk c = ncur({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}}, {0, 0, 0, 1, 1, 1}, 4);
             c.weights = {1, nan, 1};
             w.Swee(0x60, 1, {far_square(), c});
         }},
        {"zero weights",
         [&](CQemWriter& w) {
             CurveChunk c = ncur({{0, 0, 0}, {0, 0, 1}, {0, 0, 2}}, {0, 0, 0, 1, 1, 1}, 4);
             c.weights = {0, 0, 0};
             w.Swee(0x60, 1, {far_square(), c});
         }},
        {"NaN point", [&](CQemWriter& w) { w.Coon({curv({{0, 0, 0}, {1, nan, 0}, {1, 1, 0}, {0, 0, 0}})}); }},
        {"infinite point", [&](CQemWriter& w) { w.Extr(0, {far_square(), curv({{0, 0, 0}, {0, 0, inf}})}); }},
        {"overflowing scale", [&](CQemWriter& w) { w.Swee(0x61, 3e38f, {curv({{3e38f, 0, 0}, {3e38f, 1, 0}, {-3e38f, 1, 0}, {3e38f, 0, 0}}), up}); }},
        {"NaN end scale", [&](CQemWriter& w) { w.Swee(0x61, nan, {far_square(), up}); }},
        {"interpolation beyond its cap", [&](CQemWriter& w) { w.Swee(0x60, 1, {far_square(), smoo(0x40, many, 2)}); }},
        {"interpolation of one point", [&](CQemWriter& w) { w.Swee(0x60, 1, {far_square(), smoo(0x40, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, 4)}); }},
        {"approximation of one point", [&](CQemWriter& w) { w.Swee(0x60, 1, {far_square(), smoo(0x80, {{1, 1, 1}}, 4)}); }},
        {"one-point Coons sides",
         [&](CQemWriter& w) { w.Coon({curv({{0, 0, 0}}), curv({{0, 0, 0}}), curv({{0, 0, 0}}), curv({{0, 0, 0}})}); }},
        {"one-point loop", [&](CQemWriter& w) { w.Coon({curv({{0, 0, 0}, {0, 0, 0}})}); }},
        {"long profile and path", [&](CQemWriter& w) { w.Swee(0x60, 1, {curv(many), curv(many)}); }},
        {"long rails", [&](CQemWriter& w) { w.Swee(0, 1, {curv({{0, 0, 0}, {1, 0, 0}}), curv(many), curv({{1, 0, 0}, {1, 0, 1}})}); }},
        {"empty curves", [&](CQemWriter& w) { w.Extr(0, {other_tag(), other_tag()}); }},
        {"huge curve count", [&](CQemWriter& w) { w.Tag("COON").Len().Tag("NOMA").Int(INT_MAX).Int(0).Int(0); }},
        {"negative curve count", [&](CQemWriter& w) { w.Tag("COON").Len().Tag("NOMA").Int(-5).Int(0).Int(0); }},
    };
    CMessageRecorder quiet;
    for (const auto& [name, build] : cases) {
        SCOPED_TRACE(name);
        CQEMReader r(32);
        CQemWriter w;
        w.Grou(7);
        build(w);
        w.GrouEnd().Eof();
        if (load(r, w) != 0) {
            EXPECT_EQ(r.m_numShapes, 0);
            continue;
        }
        for (int i = 0; i < r.m_numShapes; ++i) {
            const int v = r.GetVertexCount(i), t = r.GetTriangleCount(i);
            const int* tri = r.GetTriangles(i);
            for (int k = 0; k < 3 * t; ++k)
                ASSERT_TRUE(tri[k] >= 0 && tri[k] < v);
            for (int k = 0; k < 3 * v; ++k)
                ASSERT_TRUE(std::isfinite(r.GetVertices(i)[k]));
        }
        const float* box = r.GetBoundingBox();
        for (int k = 0; k < 6; ++k)
            EXPECT_TRUE(std::isfinite(box[k]));
    }
}
