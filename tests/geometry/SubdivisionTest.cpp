#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>

#include "geometry/mesh/MeshLibrary.h"
#include "geometry/mesh/MeshSubdivide.h"
#include "geometry/model/QEMReader.h"
#include "geometry/model/QemLimits.h"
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

namespace {

using Vec = CQemWriter::Vec;

// A closed prism over a regular pentagon: two pentagons and five quads.
void pentagonal_prism(std::vector<Vec>& points, std::vector<int>& faces)
{
    points.clear();
    for (int z = 0; z < 2; ++z)
        for (int k = 0; k < 5; ++k)
            points.push_back({std::cos(k * 1.2566371f), std::sin(k * 1.2566371f), float(z)});
    faces = {5, 4, 3, 2, 1, 0, 5, 5, 6, 7, 8, 9};
    for (int k = 0; k < 5; ++k)
        faces.insert(faces.end(), {4, k, (k + 1) % 5, 5 + (k + 1) % 5, 5 + k});
}

// Shapes of every scheme, with a procedural texture and an animation, for the sweeps below.
CQemWriter subdivision_model()
{
    std::vector<Vec> prism;
    std::vector<int> prismFaces;
    pentagonal_prism(prism, prismFaces);
    const std::vector<Vec> octahedron = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    const std::vector<int> octaFaces = {3, 0, 2, 4, 3, 2, 1, 4, 3, 1, 3, 4, 3, 3, 0, 4,
                                        3, 2, 0, 5, 3, 1, 2, 5, 3, 3, 1, 5, 3, 0, 3, 5};
    CQemWriter w;
    CQemWriter::Tx2dChunk tx;
    tx.kind = 1;
    tx.keys = {{{1, 0, 0}, 0.0f, 0.0f, 0}, {{0, 0, 1}, 1.0f, 0.0f, 2}};
    w.Grou(1);
    w.Shap().Geom(prism, 7, prismFaces, 2).Smty(2).Tx2d(tx).ShapEnd();
    w.Shap().Geom(octahedron, 8, octaFaces, 2).Smty(8).ShapEnd();
    w.Shap().Geom(prism, 7, prismFaces, 1).Smty(5).ShapEnd();
    w.Shap().Geom(cube_points(), 6, cube_faces(), 1).Smty(3).ShapEnd();
    w.GrouEnd();
    w.AnimBegin(20, 10).Spin(0, 11, 2, 90).Move(0, 11, 0, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}).AnimEnd().Eof();
    return w;
}

// Loads a file image and builds every shape; the triangles must index their vertices.
void load_and_build(const std::vector<unsigned char>& file)
{
    CQEMReader r(16);
    if (r.LoadMemory(file.data(), file.size()) != 0)
        return;
    for (int i = 0; i < r.m_numShapes; ++i) {
        const int vertices = r.GetVertexCount(i);
        const int triangles = r.GetTriangleCount(i);
        const int* t = r.GetTriangles(i);
        for (int k = 0; k < 3 * triangles; ++k)
            ASSERT_TRUE(t[k] >= 0 && t[k] < vertices);
        r.GetTexCoords(i);
    }
    if (CModelAnimation* a = r.GetAnimation()) {
        float m[16];
        for (int f = 0; f < 25; ++f)
            a->NextFrame(m);
    }
}

} // namespace

TEST(Subdivision, EverySchemeOfAModelFile)
{
    CQemWriter w = subdivision_model();
    const std::vector<unsigned char> file = w.Finish();
    CQEMReader r(16);
    ASSERT_EQ(r.LoadMemory(file.data(), file.size()), 0);
    // Catmull-Clark twice: 2 x 5 + 5 x 4 = 30 quads, then 120; Loop twice: 8 x 16 triangles; the
    // patch scheme at N = 2: two pentagons of 10 corners and 5 x 4 quads; cube patches at N = 2.
    EXPECT_EQ(r.GetTriangleCount(0), 240);
    EXPECT_EQ(r.GetTriangleCount(1), 128);
    EXPECT_EQ(r.GetTriangleCount(2), 2 * 8 + 5 * 4 * 2);
    EXPECT_EQ(r.GetTriangleCount(3), 6 * 4 * 2);
}

TEST(Subdivision, MutatedModelsLoadOrFailCleanly)
{
    CMessageRecorder quiet;
    CQemWriter w = subdivision_model();
    const std::vector<unsigned char> file = w.Finish();
    for (const CQemWriter::Field& field : w.Fields()) {
        const int v = field.value;
        for (int value : {-1, 0, 1, v - 1, v + 1, INT_MAX}) {
            std::vector<unsigned char> bad = file;
            CQemWriter::SetInt(bad, field.offset, value);
            CQemWriter::Restamp(bad);
            load_and_build(bad);
            if (HasFatalFailure())
                return;
        }
    }
    // One changed bit a byte, low and high bits in turn.
    for (std::size_t i = 8; i + 4 < file.size(); ++i) {
        std::vector<unsigned char> bad = file;
        bad[i] ^= (i & 1) ? 0x80 : 0x01;
        CQemWriter::Restamp(bad);
        load_and_build(bad);
        if (HasFatalFailure())
            return;
    }
}
