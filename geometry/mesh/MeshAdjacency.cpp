/*
 * Builds a mesh's adjacency tables lazily. mesh_adjacency expands the requested bits, makes the
 * edge list when the mesh has faces but no edges, and runs each builder whose bit is not yet in
 * built. Every table is filled by pack, which calls a visitor twice: once to count the entries of
 * each item and once to store them. build_edge_faces looks up each face side in an edge hash to
 * fill both the signed face-edge lists and the edge-face lists. build_rings then reorders in place
 * the vertex-edge and vertex-face lists that the first two builders made, so it needs all three
 * tables.
 */
#include <algorithm>
#include <vector>

#include "geometry/mesh/EdgeHash.h"
#include "geometry/mesh/MeshAdjacency.h"
#include "geometry/mesh/MeshLibrary.h"

namespace {

// Packs per-item lists (filled by a callback that reports (item, entry) pairs twice: once to count,
// once to store) into start/data arrays.
template <class Visit>
void pack(int items, std::vector<int>& start, std::vector<int>& data, Visit visit)
{
    // Counts go one slot ahead and are then summed into offsets. Example: 3 items and the pairs
    // (0, a), (2, b), (0, c) give start 0, 2, 2, 3 and data a, c, b. The visitor must report the
    // same pairs in both passes, each item in 0 .. items - 1.
    start.assign(std::size_t(items) + 1, 0);
    visit([&](int item, int) { ++start[std::size_t(item) + 1]; });
    for (int i = 0; i < items; ++i)
        start[std::size_t(i) + 1] += start[std::size_t(i)];
    data.assign(std::size_t(start[std::size_t(items)]), 0);
    // This holds the next free position of each item, so entries keep the order in which the
    // visitor reports them.
    std::vector<int> fill(start.begin(), start.end() - 1);
    visit([&](int item, int entry) { data[std::size_t(fill[std::size_t(item)]++)] = entry; });
}

void build_vertex_edges(Mesh* mesh, MeshAdjacency& adj)
{
    pack(mesh->vertexCount, adj.vertexEdgeStart, adj.vertexEdges, [&](auto&& add) {
        for (int e = 0; e < mesh->edgeCount; ++e) {
            add(mesh->edges[2 * std::size_t(e)], e);
            add(mesh->edges[2 * std::size_t(e) + 1], e);
        }
    });
}

void build_vertex_faces(Mesh* mesh, MeshAdjacency& adj)
{
    pack(mesh->vertexCount, adj.vertexFaceStart, adj.vertexFaces, [&](auto&& add) {
        // This is made inside the visitor so that both passes start fresh. A face that repeats a
        // vertex is listed once for that vertex.
        std::vector<int> last(std::size_t(mesh->vertexCount), -1);
        const int* face = mesh->faces.data();
        for (int f = 0; f < mesh->faceCount; ++f) {
            for (int c = 1; c <= face[0]; ++c) {
                int& l = last[std::size_t(face[c])];
                if (l != f) {
                    l = f;
                    add(face[c], f);
                }
            }
            face += face[0] + 1;
        }
    });
}

void build_edge_faces(Mesh* mesh, MeshAdjacency& adj)
{
    // Sized above edgeCount so that inserting all the edges never grows the table.
    CEdgeHash index(std::size_t(mesh->edgeCount) + 1);
    for (int e = 0; e < mesh->edgeCount; ++e)
        index.Slot(mesh->edges[2 * std::size_t(e)], mesh->edges[2 * std::size_t(e) + 1]) = e;
    auto each_face_edge = [&](auto&& add) {
        const int* face = mesh->faces.data();
        for (int f = 0; f < mesh->faceCount; ++f) {
            const int n = face[0];
            for (int c = 0; c < n; ++c) {
                const int a = face[1 + c], b = face[1 + (c + 1) % n];
                // Sides that join a vertex to itself, or that have no edge in the list, are
                // skipped in both tables.
                const int e = a == b ? CEdgeHash::NONE : index.Find(a, b);
                if (e != CEdgeHash::NONE)
                    add(f, e, mesh->edges[2 * std::size_t(e)] == a);
            }
            face += n + 1;
        }
    };
    pack(mesh->faceCount, adj.faceEdgeStart, adj.faceEdges, [&](auto&& add) {
        // The sign records whether the face runs along the edge as it is stored. The offset of one
        // keeps edge 0 signed: forward gives +1, backward gives -1.
        each_face_edge([&](int f, int e, bool forward) { add(f, forward ? e + 1 : -(e + 1)); });
    });
    pack(mesh->edgeCount, adj.edgeFaceStart, adj.edgeFaces, [&](auto&& add) {
        each_face_edge([&](int f, int e, bool) { add(e, f); });
    });
}

// Orders each vertex's edges and faces around it (edge, face, edge, ...), a border vertex starting
// at a border edge, and records the first vertex that is not manifold.
void build_rings(Mesh* mesh, MeshAdjacency& adj)
{
    std::vector<int> edges, faces;
    std::vector<unsigned char> usedFace, usedEdge;
    for (int v = 0; v < mesh->vertexCount; ++v) {
        const int e0 = adj.vertexEdgeStart[std::size_t(v)], e1 = adj.vertexEdgeStart[std::size_t(v) + 1];
        const int f0 = adj.vertexFaceStart[std::size_t(v)], f1 = adj.vertexFaceStart[std::size_t(v) + 1];
        const int ne = e1 - e0, nf = f1 - f0;
        // Only the first vertex that breaks a rule is recorded, because later vertices find the
        // status already changed. An inner manifold vertex has as many faces as edges; a border
        // vertex has one face fewer.
        if (adj.status == MeshAdjacency::MANIFOLD) {
            if (ne == 0 || nf == 0) {
                adj.status = MeshAdjacency::LOOSE_VERTEX;
                adj.statusVertex = v;
            } else if (nf != ne && nf != ne - 1) {
                adj.status = MeshAdjacency::BAD_FACE_COUNT;
                adj.statusVertex = v;
            }
        }
        // Ordering is quadratic in the valence; huge fans only occur in broken meshes.
        if (ne == 0 || ne > 1024 || nf > 1024)
            continue;
        auto edge_faces = [&](int e) {
            return std::make_pair(adj.edgeFaceStart[std::size_t(e)], adj.edgeFaceStart[std::size_t(e) + 1]);
        };
        // Matches e against the face's signed entries by undoing the sign and the offset.
        auto face_has = [&](int f, int e) {
            for (int i = adj.faceEdgeStart[std::size_t(f)]; i < adj.faceEdgeStart[std::size_t(f) + 1]; ++i) {
                const int s = adj.faceEdges[std::size_t(i)];
                if ((s > 0 ? s - 1 : -s - 1) == e)
                    return true;
            }
            return false;
        };
        // The walk starts at an edge with one face, if there is one, so that a border fan is
        // walked from its open end. Otherwise it starts at the first edge.
        int start = adj.vertexEdges[std::size_t(e0)];
        for (int i = e0; i < e1; ++i) {
            const int e = adj.vertexEdges[std::size_t(i)];
            auto [a, b] = edge_faces(e);
            if (b - a == 1) {
                start = e;
                break;
            }
        }
        edges.clear();
        faces.clear();
        usedFace.assign(std::size_t(nf), 0);
        usedEdge.assign(std::size_t(ne), 0);
        // Marks the first unused occurrence of e among v's edges, and returns false when none is
        // left.
        auto mark_edge = [&](int e) {
            for (int i = e0; i < e1; ++i)
                if (adj.vertexEdges[std::size_t(i)] == e && !usedEdge[std::size_t(i - e0)]) {
                    usedEdge[std::size_t(i - e0)] = 1;
                    return true;
                }
            return false;
        };
        int e = start;
        mark_edge(e);
        edges.push_back(e);
        for (;;) {
            // A face of v along e not used yet, then its other edge at v.
            int face = -1;
            // Each face is taken at most once, so the walk ends after at most nf steps.
            for (int i = f0; i < f1; ++i)
                if (!usedFace[std::size_t(i - f0)] && face_has(adj.vertexFaces[std::size_t(i)], e)) {
                    usedFace[std::size_t(i - f0)] = 1;
                    face = adj.vertexFaces[std::size_t(i)];
                    break;
                }
            if (face < 0)
                break;
            faces.push_back(face);
            int nextEdge = -1;
            // The edge just walked from is already marked, so the edge picked here is always a
            // different one.
            for (int i = e0; i < e1; ++i) {
                const int cand = adj.vertexEdges[std::size_t(i)];
                if (!usedEdge[std::size_t(i - e0)] && face_has(face, cand)) {
                    nextEdge = cand;
                    break;
                }
            }
            // A border fan ends here or at the face search above, when no unused face or edge is
            // left.
            if (nextEdge < 0)
                break;
            mark_edge(nextEdge);
            edges.push_back(nextEdge);
            e = nextEdge;
        }
        // Whatever the walk did not reach keeps its place after the ring.
        for (int i = e0; i < e1; ++i)
            if (!usedEdge[std::size_t(i - e0)])
                edges.push_back(adj.vertexEdges[std::size_t(i)]);
        for (int i = f0; i < f1; ++i)
            if (!usedFace[std::size_t(i - f0)])
                faces.push_back(adj.vertexFaces[std::size_t(i)]);
        // Every entry of v is pushed exactly once, whether walked or left over, so the ordered
        // lists have the old lengths and overwrite them in place.
        std::copy(edges.begin(), edges.end(), adj.vertexEdges.begin() + e0);
        std::copy(faces.begin(), faces.end(), adj.vertexFaces.begin() + f0);
    }
}

} // namespace

MeshAdjacency* mesh_adjacency(Mesh* mesh, int bits)
{
    if (!mesh->adjacency)
        mesh->adjacency = make_mesh_part<MeshAdjacency>();
    // An edge list is made here only for records with faces; all the tables are indexed by it.
    if (mesh->edgeCount == 0 && mesh->faceCount > 0)
        mesh_build_edges(mesh);
    MeshAdjacency& adj = *mesh->adjacency;
    if (bits & MeshAdjacency::RINGS)
        bits |= MeshAdjacency::VERTEX_EDGES | MeshAdjacency::VERTEX_FACES | MeshAdjacency::EDGE_FACES;
    // A table whose bit is already in built is returned as it is; nothing in this function clears
    // the bits.
    if ((bits & MeshAdjacency::VERTEX_EDGES) && !(adj.built & MeshAdjacency::VERTEX_EDGES)) {
        build_vertex_edges(mesh, adj);
        adj.built |= MeshAdjacency::VERTEX_EDGES;
    }
    if ((bits & MeshAdjacency::VERTEX_FACES) && !(adj.built & MeshAdjacency::VERTEX_FACES)) {
        build_vertex_faces(mesh, adj);
        adj.built |= MeshAdjacency::VERTEX_FACES;
    }
    if ((bits & MeshAdjacency::EDGE_FACES) && !(adj.built & MeshAdjacency::EDGE_FACES)) {
        build_edge_faces(mesh, adj);
        adj.built |= MeshAdjacency::EDGE_FACES;
    }
    if ((bits & MeshAdjacency::RINGS) && !(adj.built & MeshAdjacency::RINGS)) {
        // The status is reset only when the rings are built, so it describes the most recent ring
        // build.
        adj.status = MeshAdjacency::MANIFOLD;
        adj.statusVertex = -1;
        build_rings(mesh, adj);
        adj.built |= MeshAdjacency::RINGS;
    }
    return &adj;
}
