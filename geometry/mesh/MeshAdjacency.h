#pragma once

#include <vector>

// Adjacency tables of a polygon record, built on demand by mesh_adjacency. Each table is a packed
// list per item: item i's entries are data[start[i]] .. data[start[i + 1] - 1].
struct MeshAdjacency {
    static constexpr int VERTEX_EDGES = 1;
    static constexpr int VERTEX_FACES = 2;
    static constexpr int EDGE_FACES = 4; // also the faces' edge lists
    static constexpr int RINGS = 8;      // vertex edges and faces ordered around the vertex

    static constexpr int MANIFOLD = 0;
    static constexpr int BAD_FACE_COUNT = 2; // a vertex whose face count is neither its edge count nor one less
    static constexpr int LOOSE_VERTEX = 3;   // a vertex without edges or without faces

    int built = 0; // table bits built
    int status = MANIFOLD;
    int statusVertex = -1; // the first vertex that made the status

    std::vector<int> vertexEdgeStart, vertexEdges;
    std::vector<int> vertexFaceStart, vertexFaces;
    std::vector<int> edgeFaceStart, edgeFaces;
    // Signed: +(e + 1) when the face runs along edge e from its first to its second vertex,
    // -(e + 1) otherwise.
    std::vector<int> faceEdgeStart, faceEdges;
};
