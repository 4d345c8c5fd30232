#include <gtest/gtest.h>

#include <cmath>

#include "math/Mesh.h"
#include "math/Vec3.h"

namespace {

Mesh two_triangles()
{
    // Two triangles sharing the edge 1-2 in the z = 0 plane.
    Mesh m;
    m.flags = MESH_FACES;
    m.vertexCount = 4;
    m.points = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    m.faceCount = 2;
    m.faces = {3, 0, 1, 2, 3, 2, 1, 3};
    m.faceListLength = 8;
    return m;
}

} // namespace

TEST(MeshHelpers, VertexFacesOfTwoTrianglesSharingAnEdge)
{
    Mesh m = two_triangles();
    MeshVertexFaces vf = mesh_vertex_faces(&m);
    ASSERT_EQ(vf.block.size(), 4u + 6u);
    EXPECT_EQ(std::vector<int>(vf[0], vf[0] + 2), (std::vector<int>{1, 0}));
    EXPECT_EQ(std::vector<int>(vf[1], vf[1] + 3), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(std::vector<int>(vf[2], vf[2] + 3), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(std::vector<int>(vf[3], vf[3] + 2), (std::vector<int>{1, 1}));
}

TEST(MeshHelpers, VertexNamedTwiceByOneFaceIsRecordedOnce)
{
    Mesh m;
    m.vertexCount = 3;
    m.points = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    m.faceCount = 1;
    m.faces = {4, 0, 1, 1, 2};
    MeshVertexFaces vf = mesh_vertex_faces(&m);
    EXPECT_EQ(vf[1][0], 1);
    EXPECT_EQ(vf[1][1], 0);
}

TEST(MeshHelpers, FaceNormalAndItsUndefinedComponents)
{
    Mesh m = two_triangles();
    Point n;
    mesh_face_normal(&n, &m, m.faces.data());
    EXPECT_NEAR(n.z, 1.0f, 1e-6f);

    // A degenerate face whose first two corners differ only in x keeps x and marks y and z.
    Mesh line;
    line.vertexCount = 3;
    line.points = {0, 0, 0, 1, 0, 0, 2, 0, 0};
    line.faces = {3, 0, 1, 2};
    line.faceCount = 1;
    mesh_face_normal(&n, &line, line.faces.data());
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, VEC3_UNDEFINED);
    EXPECT_EQ(n.z, VEC3_UNDEFINED);
}

TEST(MeshHelpers, MeshNormalOfFacesAndOfAPolyline)
{
    Mesh m = two_triangles();
    Point n;
    mesh_normal(&n, &m);
    EXPECT_NEAR(n.z, 1.0f, 1e-6f);

    Mesh poly;
    poly.flags = MESH_POLYLINE;
    poly.vertexCount = 4;
    poly.points = {0, 0, 0, 0, 0, 1, 0, 1, 1, 0, 1, 0};
    mesh_normal(&n, &poly);
    EXPECT_NEAR(std::fabs(n.x), 1.0f, 1e-6f);
}
