#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <set>

#include "geometry/mesh/MeshAdjacency.h"
#include "geometry/mesh/MeshLibrary.h"
#include "geometry/kernel/NurbsSurface.h"
#include "geometry/model/QemLimits.h"
#include "support/ModelFixtures.h"

namespace {

// A polygon record over the given points and face list, as the reader stores a GEOM chunk.
Mesh polygon_mesh(const std::vector<float>& points, int faceCount, const std::vector<int>& faces)
{
    Mesh m;
    m.vertexCount = int(points.size() / 3);
    m.points = points;
    m.faceCount = faceCount;
    m.faces = faces;
    m.faceListLength = int(faces.size());
    m.materials.resize(1);
    m.materialCount = 1;
    return m;
}

Mesh cube_mesh()
{
    std::vector<float> pts;
    for (const auto& p : cube_points())
        pts.insert(pts.end(), {p.x, p.y, p.z});
    return polygon_mesh(pts, 6, cube_faces());
}

double triangle_area(const float* v, const int* t)
{
    const float* a = v + 3 * t[0];
    const float* b = v + 3 * t[1];
    const float* c = v + 3 * t[2];
    const double ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
    const double wx = c[0] - a[0], wy = c[1] - a[1], wz = c[2] - a[2];
    const double x = uy * wz - uz * wy, y = uz * wx - ux * wz, z = ux * wy - uy * wx;
    return 0.5 * std::sqrt(x * x + y * y + z * z);
}

void add_texture(Mesh& m, int kind, int mapping)
{
    m.materials[0].texture = std::make_unique<Texture>();
    Texture& t = *m.materials[0].texture;
    t.kind = kind;
    t.mapping = mapping;
    t.width = t.height = 1;
    t.components = 3;
    t.pixels = std::shared_ptr<unsigned char[]>(new unsigned char[3]());
    m.materials[0].textureMode = 1;
}

std::vector<float> flat(const std::vector<CQemWriter::Vec>& points)
{
    std::vector<float> out;
    for (const auto& p : points)
        out.insert(out.end(), {p.x, p.y, p.z});
    return out;
}

// A NURBS shape as the reader stores a NURB chunk.
Mesh nurbs_mesh(const CQemWriter::NurbChunk& chunk)
{
    Mesh m;
    m.materials.resize(1);
    m.materialCount = 1;
    mesh_set_flag(&m, MESH_NURBS, true);
    m.nurbs = make_mesh_part<CNurbsSurface>();
    CNurbsSurface& s = *m.nurbs;
    s.m_rational = chunk.rational;
    s.m_countU = chunk.nu;
    s.m_countV = chunk.nv;
    s.m_knotCountU = int(chunk.knotsU.size());
    s.m_knotCountV = int(chunk.knotsV.size());
    s.m_degreeU = s.m_knotCountU - chunk.nu - 1;
    s.m_degreeV = s.m_knotCountV - chunk.nv - 1;
    s.m_knotsU = chunk.knotsU;
    s.m_knotsV = chunk.knotsV;
    s.m_net = chunk.net;
    m.subdivisionLevel = chunk.uSamples;
    m.subdivisionType = chunk.vSamples;
    return m;
}

} // namespace

TEST(MeshLibrary, QuadBecomesTwoTrianglesCoveringIt)
{
    const std::vector<float> pts = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    int count = 0;
    const std::vector<int> faces = {4, 0, 1, 2, 3};
    const std::vector<int> tris = mesh_triangulate(faces.data(), 1, pts.data(), &count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(std::set<int>(tris.begin(), tris.end()), (std::set<int>{0, 1, 2, 3}));
    EXPECT_NEAR(triangle_area(pts.data(), &tris[0]) + triangle_area(pts.data(), &tris[3]), 1.0, 1e-9);
}

TEST(MeshLibrary, ConcavePolygonGoesThroughTheTessellator)
{
    // An L of area 3 with six corners; a fan from corner 0 would cover area outside it.
    const std::vector<float> pts = {0, 0, 0, 2, 0, 0, 2, 1, 0, 1, 1, 0, 1, 2, 0, 0, 2, 0};
    const std::vector<int> faces = {6, 0, 1, 2, 3, 4, 5, 2, 0, 1, 3, 0, 1, 2};
    int count = 0;
    const std::vector<int> tris = mesh_triangulate(faces.data(), 3, pts.data(), &count);
    ASSERT_EQ(count, 5); // four for the L, none for the two-corner face, one triangle passed through
    double area = 0;
    for (int t = 0; t < 4; ++t)
        area += triangle_area(pts.data(), &tris[3 * std::size_t(t)]);
    EXPECT_NEAR(area, 3.0, 1e-9);
    EXPECT_EQ(std::vector<int>(tris.end() - 3, tris.end()), (std::vector<int>{0, 1, 2}));
}

TEST(MeshLibrary, NonFinitePolygonIsFannedInsteadOfTessellated)
{
    const float nan = std::nanf("");
    const std::vector<float> pts = {0, 0, 0, 1, 0, 0, nan, 1, 0, 0, 1, 0};
    const std::vector<int> faces = {4, 0, 1, 2, 3};
    int count = 0;
    mesh_triangulate(faces.data(), 1, pts.data(), &count);
    EXPECT_EQ(count, 2);
}

TEST(MeshLibrary, CubeCornersSplitAtCreasesOnly)
{
    Mesh sharp = cube_mesh();
    sharp.creaseAngle = float(60 * M_PI / 180);
    mesh_update(&sharp);
    EXPECT_EQ(sharp.triangleCount, 12);
    EXPECT_EQ(sharp.renderVertexCount, 24);
    // Every vertex normal is a face normal.
    for (int v = 0; v < sharp.renderVertexCount; ++v) {
        const float* n = &sharp.normals[3 * std::size_t(v)];
        EXPECT_NEAR(std::fabs(n[0]) + std::fabs(n[1]) + std::fabs(n[2]), 1.0f, 1e-5f);
    }

    Mesh smooth = cube_mesh();
    smooth.creaseAngle = float(M_PI);
    mesh_update(&smooth);
    EXPECT_EQ(smooth.renderVertexCount, 8);
    // Each corner's normal points out of the cube, away from its centre.
    for (int v = 0; v < 8; ++v) {
        const float* n = &smooth.normals[3 * std::size_t(v)];
        const float* p = &smooth.points[3 * std::size_t(v)];
        for (int k = 0; k < 3; ++k)
            EXPECT_GT(n[k] * (p[k] - 0.5f), 0.0f);
        EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-5f);
    }
    // The render vertices are the polygon points themselves.
    EXPECT_EQ(smooth.verticesShared, 1);
    EXPECT_EQ(smooth.RenderVertices(), smooth.points.data());
}

TEST(MeshLibrary, FoldedPairSplitsAlongItsFanWalk)
{
    // Two triangles folded by 90 degrees along the edge 0-1. The walk around a vertex follows
    // the edge that leaves it: from triangle 0 it reaches triangle 1 around vertex 0, which is
    // split, but not around vertex 1 (a border vertex keeps the triangles behind its start).
    const std::vector<float> pts = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    Mesh m = polygon_mesh(pts, 2, {3, 0, 1, 2, 3, 1, 0, 3});
    m.creaseAngle = float(30 * M_PI / 180);
    mesh_update(&m);
    ASSERT_EQ(m.renderVertexCount, 5);
    EXPECT_EQ(m.triangles[4], 4);
    EXPECT_FLOAT_EQ(m.normals[3 * 4 + 1], 1.0f); // the copy of vertex 0 takes triangle 1's normal
    EXPECT_FLOAT_EQ(m.normals[2], 1.0f);
    // Split copies keep their positions.
    for (int t = 0; t < 2; ++t)
        EXPECT_NEAR(triangle_area(m.RenderVertices(), &m.triangles[3 * std::size_t(t)]), 0.5, 1e-6);
}

TEST(MeshLibrary, CollinearTriangleKeepsTheUpNormal)
{
    const std::vector<float> pts = {0, 0, 0, 1, 0, 0, 2, 0, 0};
    Mesh m = polygon_mesh(pts, 1, {3, 0, 1, 2});
    mesh_update(&m);
    ASSERT_EQ(m.triangleCount, 1);
    EXPECT_FLOAT_EQ(m.normals[1], 1.0f);
}

TEST(MeshLibrary, AutomaticMappingUsesTheTwoLongestExtents)
{
    // A box 4 wide (x), 2 high (y), 1 deep (z): u along x, v along y, both divided by 4.
    std::vector<float> pts;
    for (const auto& p : cube_points())
        pts.insert(pts.end(), {p.x * 4, p.y * 2, p.z});
    Mesh m = polygon_mesh(pts, 6, cube_faces());
    m.creaseAngle = float(M_PI);
    add_texture(m, TEXTURE_MAPPED, 0);
    mesh_update(&m);
    ASSERT_EQ(m.texCoords.size(), 2 * std::size_t(m.renderVertexCount));
    for (int v = 0; v < m.renderVertexCount; ++v) {
        const float* p = m.RenderVertices() + 3 * v;
        EXPECT_FLOAT_EQ(m.texCoords[2 * std::size_t(v)], p[0] / 4);
        EXPECT_FLOAT_EQ(m.texCoords[2 * std::size_t(v) + 1], p[1] / 4);
    }
}

TEST(MeshLibrary, CylindricalMappingClosesItsSeam)
{
    // A ring of 8 quads around the y axis.
    const int n = 8;
    std::vector<float> pts;
    for (int ring = 0; ring < 2; ++ring)
        for (int i = 0; i < n; ++i) {
            const double a = 2 * M_PI * i / n;
            pts.insert(pts.end(), {float(std::cos(a)), float(ring), float(std::sin(a))});
        }
    std::vector<int> faces;
    for (int i = 0; i < n; ++i)
        faces.insert(faces.end(), {4, i, (i + 1) % n, n + (i + 1) % n, n + i});
    Mesh m = polygon_mesh(pts, n, faces);
    m.creaseAngle = float(M_PI);
    add_texture(m, TEXTURE_MAPPED, 2);
    mesh_update(&m);
    EXPECT_GT(m.renderVertexCount, 2 * n);
    for (int t = 0; t < m.triangleCount; ++t)
        for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) {
                const float ua = m.texCoords[2 * std::size_t(m.triangles[3 * t + a])];
                const float ub = m.texCoords[2 * std::size_t(m.triangles[3 * t + b])];
                EXPECT_LE(std::fabs(ua - ub), 0.5f);
            }
    EXPECT_EQ(m.normals.size(), 3 * std::size_t(m.renderVertexCount));
}

TEST(MeshLibrary, MaterialImagesGetNoTextureCoordinates)
{
    Mesh m = cube_mesh();
    add_texture(m, TEXTURE_MATERIAL, 0);
    mesh_update(&m);
    EXPECT_TRUE(m.texCoords.empty());
    EXPECT_EQ(m.built, 1);
}

TEST(MeshLibrary, SubdivisionRequestRefinesThePolygons)
{
    Mesh m = cube_mesh();
    m.subdivisionLevel = 3;
    m.subdivisionType = 2;
    mesh_update(&m);
    // Three Catmull-Clark levels: 6 x 4^3 quads over 386 points, the record's own polygons kept.
    EXPECT_EQ(m.triangleCount, 768);
    EXPECT_EQ(m.renderVertexCount, 386);
    EXPECT_EQ(m.vertexCount, 8);
    EXPECT_EQ(m.subdivisionLevel, 3);
    EXPECT_TRUE(m.flags & MESH_FACES);
}

TEST(MeshLibrary, UvListSplitsVerticesUsedWithTwoCoordinates)
{
    const std::vector<float> pts = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    Mesh m = polygon_mesh(pts, 0, {});
    m.verticesShared = 1;
    m.renderVertexCount = 4;
    m.triangles = {0, 1, 2, 0, 2, 3};
    m.triangleCount = 2;
    mesh_compute_normals(&m);
    const float coords[] = {0, 0, 1, 0, 1, 1, 0, 1, 0.5f, 0.5f};
    // Vertex 2 carries coordinate 2 in the first triangle and coordinate 4 in the second.
    mesh_apply_uv(&m, {0, 1, 2, 0, 4, 3}, 5, coords);
    ASSERT_EQ(m.renderVertexCount, 5);
    EXPECT_EQ(m.triangles[4], 4);
    EXPECT_FLOAT_EQ(m.texCoords[8], 0.5f);
    EXPECT_FLOAT_EQ(m.points[12], 1.0f); // the copy keeps the position
    EXPECT_FLOAT_EQ(m.normals[14], 1.0f);
}

TEST(MeshLibrary, EdgesOfFacesAndPolylines)
{
    Mesh m = cube_mesh();
    mesh_build_edges(&m);
    EXPECT_EQ(m.edgeCount, 12);
    EXPECT_EQ(std::vector<int>(m.edges.begin(), m.edges.begin() + 2), (std::vector<int>{0, 3}));

    Mesh line = polygon_mesh({0, 0, 0, 1, 0, 0, 2, 0, 0}, 0, {});
    mesh_set_flag(&line, MESH_POLYLINE, true);
    mesh_build_edges(&line);
    EXPECT_EQ(line.edgeCount, 3);
    mesh_set_flag(&line, MESH_OPEN, true);
    mesh_build_edges(&line);
    EXPECT_EQ(line.edgeCount, 2);
}

TEST(MeshLibrary, RecordsKeepOneRepresentationBit)
{
    std::unique_ptr<Mesh> m = mesh_new(0, nullptr);
    EXPECT_EQ(m->flags, MESH_CREATED | MESH_FACES);
    mesh_set_flag(m.get(), MESH_POLYLINE, true);
    EXPECT_EQ(m->flags, MESH_CREATED | MESH_POLYLINE);
    mesh_set_flag(m.get(), MESH_POLYLINE, false);
    EXPECT_EQ(m->flags, MESH_CREATED | MESH_FACES);
    m->flags |= MESH_NURBS;
    std::unique_ptr<Mesh> copy = mesh_new(0, m.get());
    EXPECT_TRUE(copy->flags & MESH_NURBS);
    mesh_free(copy.get());
    EXPECT_EQ(copy->flags, 0u);
}

TEST(MeshLibrary, AdjacencyOfAQuadGrid)
{
    // 2 x 2 quads; vertex 4 is interior.
    std::vector<float> pts;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            pts.insert(pts.end(), {float(x), float(y), 0});
    Mesh m = polygon_mesh(pts, 4, {4, 0, 1, 4, 3, 4, 1, 2, 5, 4, 4, 3, 4, 7, 6, 4, 4, 5, 8, 7});
    mesh_build_edges(&m);
    ASSERT_EQ(m.edgeCount, 12);
    MeshAdjacency* adj = mesh_adjacency(&m, MeshAdjacency::RINGS);
    EXPECT_EQ(adj->status, MeshAdjacency::MANIFOLD);
    const int begin = adj->vertexEdgeStart[4], end = adj->vertexEdgeStart[5];
    ASSERT_EQ(end - begin, 4);
    // Consecutive ring edges share the ring face between them.
    const int fb = adj->vertexFaceStart[4];
    for (int i = 0; i < 4; ++i) {
        const int face = adj->vertexFaces[std::size_t(fb + i)];
        std::set<int> faceEdges;
        for (int k = adj->faceEdgeStart[std::size_t(face)]; k < adj->faceEdgeStart[std::size_t(face) + 1]; ++k)
            faceEdges.insert(std::abs(adj->faceEdges[std::size_t(k)]) - 1);
        EXPECT_TRUE(faceEdges.count(adj->vertexEdges[std::size_t(begin + i)]));
        EXPECT_TRUE(faceEdges.count(adj->vertexEdges[std::size_t(begin + (i + 1) % 4)]));
    }
    // A corner vertex starts its ring at a border edge.
    const int e0 = adj->vertexEdges[std::size_t(adj->vertexEdgeStart[0])];
    EXPECT_EQ(adj->edgeFaceStart[std::size_t(e0) + 1] - adj->edgeFaceStart[std::size_t(e0)], 1);
    // Face 0 runs along its first edge (0 -> 1) forwards.
    EXPECT_GT(adj->faceEdges[std::size_t(adj->faceEdgeStart[0])], 0);
}

TEST(MeshLibrary, AdjacencyStatusOfALooseVertex)
{
    Mesh m = polygon_mesh({0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 5, 5}, 1, {3, 0, 1, 2});
    mesh_build_edges(&m);
    MeshAdjacency* adj = mesh_adjacency(&m, MeshAdjacency::RINGS);
    EXPECT_EQ(adj->status, MeshAdjacency::LOOSE_VERTEX);
    EXPECT_EQ(adj->statusVertex, 3);
}

namespace {

// The crossings the tessellator computes for one face (its combine calls: each crossing of two
// edges, and each merge of corners that coincide, makes one vertex).
int tessellator_crossings(const std::vector<float>& points, const std::vector<int>& face)
{
    struct Count {
        int combines = 0;
        std::vector<std::unique_ptr<double[]>> made;
    } count;
    GLUtesselator* tess = gluNewTess();
    using Combine = void(GLAPIENTRY*)(GLdouble*, void**, GLfloat*, void**, void*);
    const Combine combine = [](GLdouble* coords, void**, GLfloat*, void** out, void* data) {
        Count& c = *static_cast<Count*>(data);
        ++c.combines;
        c.made.push_back(std::make_unique<double[]>(4));
        std::copy_n(coords, 3, c.made.back().get());
        *out = c.made.back().get();
    };
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(combine));
    std::vector<double> corners;
    for (int c = 1; c <= face[0]; ++c)
        corners.insert(corners.end(), {points[3 * std::size_t(face[std::size_t(c)])],
                                       points[3 * std::size_t(face[std::size_t(c)]) + 1],
                                       points[3 * std::size_t(face[std::size_t(c)]) + 2], 0.0});
    gluTessBeginPolygon(tess, &count);
    gluTessBeginContour(tess);
    for (std::size_t c = 0; c < corners.size(); c += 4)
        gluTessVertex(tess, &corners[c], &corners[c]);
    gluTessEndContour(tess);
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    return count.combines;
}

} // namespace

// What the reader charges for tessellating a face, the pairs of its edges (other than neighbours)
// whose boxes overlap in the plane the tessellator projects the face into, bounds the crossings
// the tessellator computes: stars in any plane, tilted and bent ones, random and repeated
// corners; a convex polygon costs nothing.
TEST(MeshLibrary, CrossingBoundHoldsTheTessellatorsCrossings)
{
    struct Case {
        std::string name;
        std::vector<float> points;
        std::vector<int> face;
    };
    std::vector<Case> cases;
    const auto ring = [](int n, int step, int plane, float tilt, float bend) {
        Case c{"ring of " + std::to_string(n) + " by " + std::to_string(step) + " in plane " + std::to_string(plane),
               {}, {n}};
        for (int i = 0; i < n; ++i) {
            const double a = 6.283185307179586 * double(i) / double(n);
            float p[3] = {float(std::cos(a)), float(std::sin(a)), tilt * float(std::cos(a)) + bend * float(i % 2)};
            c.points.insert(c.points.end(), {p[plane % 3], p[(plane + 1) % 3], p[(plane + 2) % 3]});
            c.face.push_back(int(std::int64_t(i) * step % n));
        }
        return c;
    };
    for (int plane = 0; plane < 3; ++plane) {
        cases.push_back(ring(31, 15, plane, 0.0f, 0.0f));
        cases.push_back(ring(31, 7, plane, 0.4f, 0.0f));
        cases.push_back(ring(40, 1, plane, 0.0f, 0.3f));
        cases.push_back(ring(201, 100, plane, 2.0f, 0.0f));
        cases.push_back(ring(150, 1, plane, 0.0f, 0.0f));
    }
    cases.push_back({"bow tie", {0, 0, 0, 1, 1, 0, 1, 0, 0, 0, 1, 0}, {4, 0, 1, 2, 3}});
    cases.push_back({"repeated corners", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}, {8, 0, 1, 1, 2, 3, 0, 2, 3}});
    std::srand(5);
    for (int r = 0; r < 20; ++r) {
        Case c{"random " + std::to_string(r), {}, {}};
        const int n = 4 + std::rand() % 60;
        c.face.push_back(n);
        for (int i = 0; i < n; ++i) {
            for (int k = 0; k < 3; ++k)
                c.points.push_back(float(std::rand() % 1000) / 1000.0f * (k == r % 3 ? 0.1f : 1.0f));
            c.face.push_back(std::rand() % (i + 1));
        }
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        const std::int64_t bound = mesh_face_crossing_bound(c.face.data(), c.points.data());
        const int n = c.face[0];
        // Each corner may also be merged once with another that lies where it does.
        EXPECT_LE(tessellator_crossings(c.points, c.face), bound + n) << c.name;
        if (c.name.rfind("ring of 150 by 1 ", 0) == 0) {
            EXPECT_EQ(bound, 0) << c.name; // convex
        }
    }
    EXPECT_GT(mesh_face_crossing_bound(cases[3].face.data(), cases[3].points.data()), 201 * 190 / 2) << cases[3].name;
}

// What the model reader charges to a file's work budget for a shape that is built later bounds
// what the build makes, for every scheme and level and for NURBS samplings with and without
// crease samples, so that no shape built when the renderer first asks for it can pass the budget.
TEST(MeshLibrary, BuildWorkBoundsWhatTheBuildMakes)
{
    std::vector<CQemWriter::Vec> sheetPoints, gridPoints;
    std::vector<int> quads;
    quad_sheet(6, 5, sheetPoints, quads);
    std::vector<std::array<int, 3>> triangles;
    grid_mesh(4, 3, gridPoints, triangles);
    std::vector<int> triangleFaces;
    for (const auto& t : triangles)
        triangleFaces.insert(triangleFaces.end(), {3, t[0], t[1], t[2]});
    // A pentagon, a quad and a triangle sharing edges, with a corner repeated.
    const std::vector<float> mixedPoints{0, 0, 0, 2, 0, 0, 3, 1, 0, 1, 2, 0, -1, 1, 0, 2, -1, 0, 0, -1, 0, 3, -1, 0};
    const std::vector<int> mixedFaces{5, 0, 1, 2, 3, 4, 4, 0, 6, 5, 1, 4, 1, 5, 7, 7};
    auto polygon = [&](const std::string& name) {
        if (name == "sheet")
            return polygon_mesh(flat(sheetPoints), 30, quads);
        if (name == "triangles")
            return polygon_mesh(flat(gridPoints), int(triangles.size()), triangleFaces);
        if (name == "mixed")
            return polygon_mesh(mixedPoints, 3, mixedFaces);
        return cube_mesh();
    };
    for (const std::string name : {"cube", "sheet", "triangles", "mixed"})
        for (int type : {2, 8, 5})
            for (int level = 1; level <= 3; ++level) {
                Mesh m = polygon(name);
                m.subdivisionLevel = level;
                m.subdivisionType = type;
                m.creaseAngle = 3.2f; // no vertex is split for its normals
                const std::int64_t work = mesh_build_work(m);
                mesh_update(&m);
                EXPECT_GT(m.triangleCount, 0) << name << ", type " << type << ", level " << level;
                EXPECT_LE(m.renderVertexCount + m.triangleCount, work)
                    << name << ", type " << type << ", level " << level;
            }

    CQemWriter::NurbChunk creased;
    creased.nu = creased.nv = 5;
    creased.knotsU = creased.knotsV = {0, 0, 0, 0.5f, 0.5f, 1, 1, 1};
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 5; ++i)
            creased.net.insert(creased.net.end(), {float(i), float(j), float(i % 2)});
    for (const CQemWriter::NurbChunk& chunk : {nurbs_sheet(1), nurbs_sheet(2), nurbs_sheet(7), nurbs_sheet(64), creased})
        for (int samples : {0, 3, 16}) {
            Mesh m = nurbs_mesh(chunk);
            if (samples > 0)
                m.subdivisionLevel = m.subdivisionType = samples;
            m.creaseAngle = 3.2f;
            const std::int64_t work = mesh_build_work(m);
            mesh_update(&m);
            EXPECT_GT(m.triangleCount, 0) << chunk.nu << " points, " << m.subdivisionLevel << " samples";
            EXPECT_LE(m.renderVertexCount + m.triangleCount, work)
                << chunk.nu << " points, " << m.subdivisionLevel << " samples";
        }

    // Polygons that are only triangulated make nothing beyond the file's own points and faces.
    Mesh plain = cube_mesh();
    EXPECT_EQ(mesh_build_work(plain), 0);
}

// The tessellator is given no more than the reader charged for it, counted as it is given each
// face: the crossing pairs of its edges and its sweep, which walks the face anew for each diagonal
// it adds (a comb of teeth that never overlap, a zigzag, cost it up to the square of their corners
// whatever their crossings). Convex faces are fanned without it, and a face whose sweep would cost
// more than a file may ask for, or a refined face whose edges cross more often than charged, is
// left out.
TEST(MeshLibrary, TheTessellatorIsGivenNoMoreThanWasCharged)
{
    struct Case {
        std::string name;
        std::vector<float> points;
        std::vector<int> faces;
        int level;
        int type;
        bool tessellated; // the face goes to the tessellator
    };
    const auto comb = [](int teeth) {
        Case c{"comb of " + std::to_string(teeth), {}, {4 * teeth + 2}, 0, 0, 4 * teeth + 2 <= QEM_MAX_TESSELLATED_CORNERS};
        for (int i = 0; i < teeth; ++i) {
            const float y = 2.0f * float(i);
            c.points.insert(c.points.end(), {0, y, 0, 1000, y, 0, 1000, y + 1, 0, 0, y + 1, 0});
        }
        c.points.insert(c.points.end(), {-1, 2.0f * float(teeth) - 1.0f, 0, -1, 0, 0});
        for (int k = 0; k < 4 * teeth + 2; ++k)
            c.faces.push_back(k);
        return c;
    };
    const auto ring = [](const std::string& name, int n, int step, double inner, int level, int type, bool given) {
        Case c{name, {}, {n}, level, type, given};
        for (int i = 0; i < n; ++i) {
            const double a = 6.283185307179586 * double(i) / double(n), r = i % 2 ? inner : 1.0;
            c.points.insert(c.points.end(), {float(r * std::cos(a)), float(r * std::sin(a)), 0.0f});
            c.faces.push_back(int(std::int64_t(i) * step % n));
        }
        return c;
    };
    const Case cases[] = {
        comb(10),
        comb(200),
        comb(1100),
        ring("zigzag of 101", 101, 1, 0.5, 0, 0, true),
        ring("zigzag of 1001", 1001, 1, 0.5, 0, 0, true),
        ring("star of 51", 51, 25, 1.0, 0, 0, true),
        ring("star of 51 refined", 51, 25, 1.0, 1, 5, false),
        ring("convex ring of 2000", 2000, 1, 1.0, 0, 0, false),
    };
    for (const Case& c : cases) {
        Mesh m = polygon_mesh(c.points, 1, c.faces);
        m.subdivisionLevel = c.level;
        m.subdivisionType = c.type;
        const std::int64_t charged = mesh_build_work(m);
        MeshTessellation given;
        mesh_update(&m, &given);
        EXPECT_LE(QEM_CROSSING_WORK * given.crossingPairs + given.sweepWork, charged) << c.name;
        EXPECT_EQ(given.faces, c.tessellated ? 1 : 0) << c.name;
        if (c.name.rfind("comb", 0) == 0 || c.name.rfind("zigzag", 0) == 0) {
            // Not convex: its sweep is charged.
            EXPECT_GE(charged, mesh_sweep_work(c.faces[0])) << c.name;
            EXPECT_EQ(m.triangleCount, c.tessellated ? c.faces[0] - 2 : 0) << c.name;
        }
    }
    Mesh convex = polygon_mesh(cases[7].points, 1, cases[7].faces);
    mesh_update(&convex);
    EXPECT_EQ(convex.triangleCount, 1998);
}
