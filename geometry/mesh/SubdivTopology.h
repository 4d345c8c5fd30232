#pragma once

#include <cstdint>
#include <memory>
#include <vector>

struct Mesh;

// A copy of the polygon record for refinement (points, faces, edges and, when asked, the per-edge
// flags): each corner equal to the corner after it (cyclically) is removed and faces left with
// fewer than three corners are dropped; when that changed a face, the edge list is built again
// and the flags follow their edges. Null when the face list leaves its array or names a vertex
// outside the points.
std::unique_ptr<Mesh> subdiv_clean_copy(const Mesh& mesh, bool withFlags);

// The connectivity that one refinement step reads, in flat arrays: faces as corner runs, the edge
// that leaves each corner, and the (at most two) faces of each edge. The schemes derive the next
// level's tables directly from these, so only the base mesh is ever searched for its edges.
struct SubdivTopology {
    int vertexCount = 0;
    int edgeCount = 0;
    int faceCount = 0;
    std::vector<int> faceStart;   // faceCount + 1 offsets into corners
    std::vector<int> corners;     // vertex of each corner
    std::vector<int> cornerEdges; // edge from each corner to the next one of its face
    std::vector<int> edgeVerts;   // 2 a edge
    // Filled by Build (LinkEdgeFaces) for the base mesh only; refined levels count for themselves.
    std::vector<int> edgeFaces;   // 2 a edge, -1 where there is none
    std::vector<int> edgeFaceCount; // faces of each edge (may exceed 2 in a non-manifold mesh)

    int CornerCount() const { return int(corners.size()); }
    int FaceSize(int f) const { return faceStart[std::size_t(f) + 1] - faceStart[std::size_t(f)]; }

    // The child edge half of edge e that touches its end vertex v (2e at the first end, 2e + 1 at
    // the second), as the schemes number the halves of a split edge.
    int HalfAt(int e, int v) const { return 2 * e + (edgeVerts[2 * std::size_t(e)] == v ? 0 : 1); }

    // Reads the record's face list and edge list. Faces are taken as the record stores them (the
    // caller has removed repeated corners); false when an index is out of range or a face side
    // is missing from the edge list.
    bool Build(const Mesh& mesh);

    // True when every edge has one or two distinct faces.
    bool EdgesManifold() const;
    // The vertex rule of the mesh library's adjacency status: every vertex has edges and faces,
    // and as many faces as edges (inside) or one fewer (on a border).
    bool VerticesManifold() const;

    // Sizes an output of the given counts (64-bit, checked by the caller first).
    void Resize(std::int64_t vertices, std::int64_t edges, std::int64_t faces, std::int64_t corners);
    // Makes room for an output of up to these counts at once (its contents are dropped when the
    // arrays have to grow), so that a refinement allocates its largest level only once.
    void Reserve(std::int64_t edges, std::int64_t faces, std::int64_t corners);

    // Fills edgeFaces and edgeFaceCount from the faces' corner edges.
    void LinkEdgeFaces();
};
