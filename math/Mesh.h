#pragma once

#include <cstdint>
#include <vector>

#include "math/Material.h"
#include "math/MeshPart.h"
#include "math/Point.h"

class CNurbsSurface;
struct MeshAdjacency;

// Flag bits of a shape record.
constexpr std::uint32_t MESH_OPEN = 0x8;              // polyline whose last point does not join the first
constexpr std::uint32_t MESH_CREATED = 0x20;          // made by the mesh library
constexpr std::uint32_t MESH_REP_80 = 0x80;           // representation bits of other kinds of record
constexpr std::uint32_t MESH_REP_200 = 0x200;
constexpr std::uint32_t MESH_NURBS = 0x800;           // the shape is a NURBS surface
constexpr std::uint32_t MESH_REP_1000 = 0x1000;
constexpr std::uint32_t MESH_FACES = 0x4000;          // polygon faces
constexpr std::uint32_t MESH_POLYLINE = 0x8000;       // polyline, edges only
constexpr std::uint32_t MESH_SUBDIVIDED = 0x800000;   // result of a subdivision
constexpr std::uint32_t MESH_REPRESENTATION =
    MESH_REP_80 | MESH_REP_200 | MESH_REP_1000 | MESH_FACES | MESH_POLYLINE;

// The shape record shared by the model reader, the mesh library and the renderer: the stored
// geometry (polygon faces, a subdivision request or a NURBS surface) and the render mesh built
// from it on first use. Arrays are owned by the record; the render vertices are either the
// record's own array or, when verticesShared is 1, the polygon points themselves.
struct Mesh {
    std::uint32_t flags = 0;
    int scheme = 0; // 2 or 8 on a record made by those subdivision schemes

    int vertexCount = 0; // polygon vertices
    int edgeCount = 0;
    int faceCount = 0;
    int faceListLength = 0;
    MeshPart<MeshAdjacency> adjacency;           // built on demand
    std::vector<unsigned char> edgePatchOptions; // 3 bytes an edge; empty for a file shape

    int subdivisionLevel = 0;
    int subdivisionType = 0;

    std::vector<float> points; // 3 floats a polygon vertex (longer when render vertices were added)
    std::vector<int> edges;    // pairs of vertex indices
    std::vector<int> faces;    // per face: corner count n, then n vertex indices
    std::vector<unsigned char> edgeFlags; // 1 byte an edge, 0x20 = crease

    MeshPart<CNurbsSurface> nurbs;

    unsigned char built = 0; // 1 once the render mesh exists

    // Render mesh.
    int triangleCount = 0;
    std::vector<int> triangles; // 3 vertex indices a triangle
    int renderVertexCount = 0;
    unsigned char verticesShared = 0; // 1: the render vertices are `points`
    std::vector<float> vertices;      // 3 floats a vertex, when not shared
    std::vector<float> normals;       // 3 floats a vertex
    std::vector<float> texCoords;     // 2 floats a vertex, empty without a texture
    std::vector<int> triangleMaterials; // 1 a triangle, or empty

    int materialCount = 0;
    std::vector<Material> materials;

    float creaseAngle = 1.0f; // radians
    unsigned char cull = 0;

    std::vector<float>& RenderVertexStore() { return verticesShared ? points : vertices; }
    const std::vector<float>& RenderVertexStore() const { return verticesShared ? points : vertices; }
    float* RenderVertices() { return RenderVertexStore().data(); }
    const float* RenderVertices() const { return RenderVertexStore().data(); }
    const Point* PolygonPoints() const { return reinterpret_cast<const Point*>(points.data()); }
};

static_assert(sizeof(Point) == 3 * sizeof(float), "points are read as runs of three floats");

// Per vertex, the faces that use it: the entry of vertex v is [k, f1 ... fk], the face indices in
// ascending order, packed into one block of (vertex count + corner references) ints.
struct MeshVertexFaces {
    std::vector<int> block;
    std::vector<int> start; // offset of each vertex's entry in block

    const int* operator[](int v) const { return block.data() + start[v]; }
};

// Newell normal of one face entry (count n, then n indices) over the polygon points; normalised
// when any component reaches the tolerance, otherwise components along which the first two
// corners coincide become VEC3_UNDEFINED.
Point* mesh_face_normal(Point* out, const Mesh* mesh, const int* face);
// Normal of a whole record: the polygon normal of a polyline, or the sum of its face normals.
Point* mesh_normal(Point* out, const Mesh* mesh);
MeshVertexFaces mesh_vertex_faces(const Mesh* mesh);
