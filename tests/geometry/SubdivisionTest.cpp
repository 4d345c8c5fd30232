#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>

#include "geometry/MeshLibrary.h"
#include "geometry/MeshSubdivide.h"
#include "geometry/QEMReader.h"
#include "geometry/QemLimits.h"
#include "support/ModelFixtures.h"

namespace {

Mesh polygon_mesh(const std::vector<float>& points, const std::vector<int>& faces, int level = 0, int type = 0)
{
    Mesh m;
    m.vertexCount = int(points.size() / 3);
    m.points = points;
    for (std::size_t i = 0; i < faces.size(); i += std::size_t(faces[i]) + 1)
        ++m.faceCount;
    m.faces = faces;
    m.faceListLength = int(faces.size());
    m.materials.resize(1);
    m.materialCount = 1;
    m.subdivisionLevel = level;
    m.subdivisionType = type;
    mesh_build_edges(&m);
    return m;
}

Mesh unit_quad() { return polygon_mesh({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {4, 0, 1, 2, 3}); }
Mesh unit_triangle() { return polygon_mesh({0, 0, 0, 1, 0, 0, 0, 1, 0}, {3, 0, 1, 2}); }

Mesh cube()
{
    std::vector<float> pts;
    for (const auto& p : cube_points())
        pts.insert(pts.end(), {p.x, p.y, p.z});
    return polygon_mesh(pts, cube_faces());
}

Point point(const Mesh& m, int i)
{
    return Point(m.points[3 * std::size_t(i)], m.points[3 * std::size_t(i) + 1], m.points[3 * std::size_t(i) + 2]);
}

bool has_point(const Mesh& m, Point p)
{
    for (int i = 0; i < m.vertexCount; ++i) {
        const Point q = point(m, i);
        if (std::fabs(q.x - p.x) < 1e-5f && std::fabs(q.y - p.y) < 1e-5f && std::fabs(q.z - p.z) < 1e-5f)
            return true;
    }
    return false;
}

// Face sizes of a record, and a check that every index lies within its points.
std::multiset<int> face_sizes(const Mesh& m)
{
    std::multiset<int> sizes;
    std::size_t pos = 0;
    for (int f = 0; f < m.faceCount; ++f) {
        const int n = m.faces[pos];
        sizes.insert(n);
        for (int c = 1; c <= n; ++c)
            EXPECT_TRUE(m.faces[pos + std::size_t(c)] >= 0 && m.faces[pos + std::size_t(c)] < m.vertexCount);
        pos += std::size_t(n) + 1;
    }
    EXPECT_EQ(pos, m.faces.size());
    return sizes;
}

} // namespace

TEST(Subdivision, QuadCatmullClarkLevelOne)
{
    Mesh m = unit_quad();
    std::unique_ptr<Mesh> r = mesh_subdivide_faces(&m, 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->vertexCount, 9);
    EXPECT_EQ(face_sizes(*r), (std::multiset<int>{4, 4, 4, 4}));
    EXPECT_EQ(r->edgeCount, 12);
    EXPECT_TRUE(r->flags & MESH_SUBDIVIDED);
    EXPECT_EQ(r->scheme, 2);
    EXPECT_EQ(r->subdivisionLevel, 1);
    // Face point first, then the edge midpoints, then the corners, which stay.
    const Point centre = point(*r, 0);
    EXPECT_FLOAT_EQ(centre.x, 0.5f);
    EXPECT_FLOAT_EQ(centre.y, 0.5f);
    for (Point p : {Point(0.5f, 0, 0), Point(1, 0.5f, 0), Point(0.5f, 1, 0), Point(0, 0.5f, 0), Point(0, 0, 0),
                    Point(1, 0, 0), Point(1, 1, 0), Point(0, 1, 0)})
        EXPECT_TRUE(has_point(*r, p)) << p.ToString();
}

TEST(Subdivision, CubeCatmullClarkLevelOne)
{
    Mesh m = cube();
    std::unique_ptr<Mesh> r = mesh_subdivide_faces(&m, 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->vertexCount, 26);
    EXPECT_EQ(r->faceCount, 24);
    EXPECT_EQ(face_sizes(*r).count(4), 24u);
    EXPECT_EQ(r->edgeCount, 48);
    // Corner (0, 0, 0): (Q + 2R + (n - 3) P) / n with n = 3 is (2/9, 2/9, 2/9); the edge from it to
    // (1, 0, 0) gets the average of its ends and its two face points.
    EXPECT_TRUE(has_point(*r, Point(2.0f / 9, 2.0f / 9, 2.0f / 9)));
    EXPECT_TRUE(has_point(*r, Point(0.5f, 0.125f, 0.125f)));
    EXPECT_FALSE(has_point(*r, Point(0, 0, 0)));
}

TEST(Subdivision, QuadsKeepTheWindingOfTheirFace)
{
    Mesh m = unit_quad();
    std::unique_ptr<Mesh> r = mesh_subdivide_faces(&m, 2);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->faceCount, 16);
    for (int f = 0; f < r->faceCount; ++f) {
        Point n;
        mesh_face_normal(&n, r.get(), r->faces.data() + 5 * f);
        EXPECT_GT(n.z, 0.99f) << f;
    }
}

TEST(Subdivision, TriangleLoopLevelOne)
{
    Mesh m = unit_triangle();
    std::unique_ptr<Mesh> r = mesh_subdivide_edges(&m, 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->vertexCount, 6);
    EXPECT_EQ(face_sizes(*r), (std::multiset<int>{3, 3, 3, 3}));
    EXPECT_EQ(r->scheme, 8);
    // Every corner has two crease (border) edges: (6P + A + B) / 8; edge points are midpoints.
    EXPECT_TRUE(has_point(*r, Point(0.125f, 0.125f, 0)));
    EXPECT_TRUE(has_point(*r, Point(0.75f, 0.125f, 0)));
    EXPECT_TRUE(has_point(*r, Point(0.125f, 0.75f, 0)));
    for (Point p : {Point(0.5f, 0, 0), Point(0.5f, 0.5f, 0), Point(0, 0.5f, 0)})
        EXPECT_TRUE(has_point(*r, p)) << p.ToString();
    // Both halves of a border edge stay creases; the inner edges are not.
    int creases = 0;
    for (unsigned char f : r->edgeFlags)
        creases += (f & MESH_EDGE_CREASE) ? 1 : 0;
    EXPECT_EQ(r->edgeCount, 9);
    EXPECT_EQ(creases, 6);
}

TEST(Subdivision, LoopRegularInteriorVertexUsesThreeEighths)
{
    // A fan of six triangles around a raised centre: beta = 3/8 keeps 5/8 of the centre.
    std::vector<float> pts = {0, 0, 1};
    for (int k = 0; k < 6; ++k)
        pts.insert(pts.end(), {std::cos(k * 1.0471976f), std::sin(k * 1.0471976f), 0});
    std::vector<int> faces;
    for (int k = 0; k < 6; ++k)
        faces.insert(faces.end(), {3, 0, 1 + k, 1 + (k + 1) % 6});
    Mesh m = polygon_mesh(pts, faces);
    std::unique_ptr<Mesh> r = mesh_subdivide_edges(&m, 1);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->faceCount, 24);
    const Point c = point(*r, 0);
    EXPECT_NEAR(c.x, 0.0f, 1e-6);
    EXPECT_NEAR(c.z, 0.625f, 1e-6);
    // A spoke (interior edge): (3 (a + b) + c + d) / 8 with c and d on the rim.
    EXPECT_NEAR(point(*r, 7).z, 3.0f / 8.0f, 1e-6);
}

TEST(Subdivision, LoopOnQuadsStaysUnrefined)
{
    Mesh m = cube();
    std::unique_ptr<Mesh> r = mesh_subdivide_edges(&m, 3);
    ASSERT_NE(r, nullptr);
    EXPECT_FALSE(r->flags & MESH_SUBDIVIDED);
    EXPECT_EQ(r->vertexCount, 8);
    EXPECT_EQ(r->faceCount, 6);

    Mesh shape = cube();
    shape.subdivisionLevel = 2;
    shape.subdivisionType = 8;
    mesh_update(&shape);
    EXPECT_EQ(shape.triangleCount, 12);
}

TEST(Subdivision, NonManifoldEdgeLeavesTheMeshUnrefined)
{
    // Three triangles on the edge 0-1: no edge point at the origin, no refinement at all.
    Mesh m = polygon_mesh({0, 0, 0, 1, 0, 0, 0.5f, 1, 0, 0.5f, -1, 0, 0.5f, 0, 1},
                          {3, 0, 1, 2, 3, 1, 0, 3, 3, 0, 1, 4});
    for (auto scheme : {mesh_subdivide_faces, mesh_subdivide_edges}) {
        std::unique_ptr<Mesh> r = scheme(&m, 1);
        ASSERT_NE(r, nullptr);
        EXPECT_FALSE(r->flags & MESH_SUBDIVIDED);
        EXPECT_EQ(r->vertexCount, 5);
        EXPECT_EQ(r->faceCount, 3);
    }
}

TEST(Subdivision, RepeatedCornersAreRemovedBeforeRefining)
{
    // The quad names its corner 1 twice in a row, the second face collapses to one point.
    Mesh m = polygon_mesh({0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {5, 0, 1, 1, 2, 3, 3, 2, 2, 2});
    std::unique_ptr<Mesh> r = mesh_subdivide_faces(&m, 1);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->flags & MESH_SUBDIVIDED);
    EXPECT_EQ(r->faceCount, 4);
    EXPECT_EQ(r->vertexCount, 9);
}

TEST(Subdivision, BadIndicesAndHostileLevels)
{
    Mesh bad = unit_quad();
    bad.faces[3] = 99;
    EXPECT_EQ(mesh_subdivide_faces(&bad, 1), nullptr);
    EXPECT_EQ(mesh_subdivide_edges(&bad, 1), nullptr);
    bad.subdivisionLevel = 2;
    EXPECT_EQ(mesh_subdivide_patches(&bad), nullptr);

    // Levels far past the cap stop at the cap; the output stays within the face cap.
    Mesh m = cube();
    std::unique_ptr<Mesh> r = mesh_subdivide_faces(&m, INT_MAX);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->subdivisionLevel, QEM_MAX_SUBDIVISION_LEVEL);
    EXPECT_LE(r->faceCount, QEM_MAX_SUBDIVIDED_FACES);
    EXPECT_EQ(mesh_subdivide_faces(&m, -5)->faceCount, 6);

    m.subdivisionLevel = INT_MAX;
    EXPECT_EQ(mesh_subdivide_patches(&m), nullptr);

    // Through mesh_update the level is lowered until the faces fit; the triangles stay valid.
    Mesh shape = cube();
    shape.subdivisionLevel = INT_MAX;
    shape.subdivisionType = 2;
    mesh_update(&shape);
    EXPECT_GT(shape.triangleCount, 12);
    for (int i = 0; i < 3 * shape.triangleCount; ++i)
        ASSERT_TRUE(shape.triangles[std::size_t(i)] >= 0 && shape.triangles[std::size_t(i)] < shape.renderVertexCount);
}

TEST(Subdivision, PatchSchemeSubFaceCounts)
{
    // Type 5, level L: N = 2L samples an edge. A triangle gives N^2 triangles, a quad N^2 quads,
    // a pentagon one polygon through its corners and edge samples.
    struct Case {
        Mesh mesh;
        int level;
        int points;
        std::multiset<int> sizes;
    };
    const std::vector<float> pentagon = {1, 0, 0, 0.309f, 0.951f, 0, -0.809f, 0.588f, 0, -0.809f, -0.588f, 0, 0.309f, -0.951f, 0};
    std::vector<Case> cases;
    cases.push_back({unit_triangle(), 1, 6, {3, 3, 3, 3}});
    cases.push_back({unit_quad(), 1, 9, {4, 4, 4, 4}});
    cases.push_back({polygon_mesh(pentagon, {5, 0, 1, 2, 3, 4}), 1, 10, {10}});
    cases.push_back({unit_triangle(), 2, 15, std::multiset<int>(std::multiset<int>{3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3})});
    cases.push_back({unit_quad(), 2, 25, std::multiset<int>{4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4}});
    for (Case& c : cases) {
        c.mesh.subdivisionType = 5;
        c.mesh.subdivisionLevel = c.level;
        std::unique_ptr<Mesh> r = mesh_subdivide(&c.mesh, c.level);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->vertexCount, c.points);
        EXPECT_EQ(face_sizes(*r), c.sizes);
        EXPECT_EQ(r->subdivisionLevel, 0);
        EXPECT_EQ(c.mesh.subdivisionLevel, c.level); // halved back
    }
}

TEST(Subdivision, PatchSchemeKeepsAFlatQuadFlat)
{
    Mesh m = unit_quad();
    m.subdivisionLevel = 4;
    std::unique_ptr<Mesh> r = mesh_subdivide_patches(&m);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->vertexCount, 25);
    for (int i = 0; i < r->vertexCount; ++i) {
        const Point p = point(*r, i);
        EXPECT_NEAR(p.z, 0.0f, 1e-6) << i;
        EXPECT_TRUE(p.x > -1e-5f && p.x < 1 + 1e-5f && p.y > -1e-5f && p.y < 1 + 1e-5f) << p.ToString();
    }
    // A border edge whose ends give no tangent is a straight line: its middle sample is its midpoint.
    EXPECT_TRUE(has_point(*r, Point(0.5f, 0, 0)));
    EXPECT_TRUE(has_point(*r, Point(0.5f, 0.5f, 0)));
}

TEST(Subdivision, PatchSchemeRoundsACube)
{
    Mesh m = cube();
    m.subdivisionType = 1;
    std::unique_ptr<Mesh> r = mesh_subdivide(&m, 2);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->faceCount, 6 * 16);
    // Edge samples bulge out of the cube's edges (tangents in the planes at right angles to the
    // corner normals), and every point stays finite.
    bool outside = false;
    for (int i = 0; i < r->vertexCount; ++i) {
        const Point p = point(*r, i);
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        outside = outside || p.x < -1e-3f || p.x > 1.001f || p.y < -1e-3f || p.y > 1.001f;
    }
    EXPECT_TRUE(outside);
}

TEST(Subdivision, BernsteinRowsSumToOne)
{
    const std::vector<double>& b = mesh_bernstein_table(4);
    ASSERT_EQ(b.size(), 12u);
    EXPECT_DOUBLE_EQ(b[4 + 0], 0.125); // t = 1/2: 1/8, 3/8, 3/8, 1/8
    EXPECT_DOUBLE_EQ(b[4 + 1], 0.375);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(b[4 * i] + b[4 * i + 1] + b[4 * i + 2] + b[4 * i + 3], 1.0, 1e-15);
}

TEST(Subdivision, ModelShapeWithALevelIsDrawnRefined)
{
    CQemWriter w;
    w.Grou(1).Shap().Geom(cube_points(), 6, cube_faces(), 2).Smty(2).ShapEnd().GrouEnd().Eof();
    const std::vector<unsigned char> file = w.Finish();
    CQEMReader r(32);
    ASSERT_EQ(r.LoadMemory(file.data(), file.size()), 0);
    EXPECT_EQ(r.GetTriangleCount(0), 2 * 96);
}
