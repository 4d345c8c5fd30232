/*
 * Turns a polygon record into the flat tables a refinement step reads. subdiv_clean_copy removes
 * adjacent repeated corners and drops faces left with fewer than three corners. It rebuilds the
 * edge list only when corners were removed or the old list is unusable, and carries flags over by
 * vertex pair. Build fills corner runs from the face list and maps each face side to its edge
 * through a vertex-pair hash, then LinkEdgeFaces attaches faces to edges. The manifold checks read
 * those tables, while Resize and Reserve size them for levels filled directly.
 */
#include "geometry/mesh/SubdivTopology.h"

#include <algorithm>

#include "math/Mesh.h"
#include "geometry/mesh/EdgeHash.h"
#include "platform/memory/MemoryHint.h"
#include "geometry/mesh/MeshLibrary.h"

std::unique_ptr<Mesh> subdiv_clean_copy(const Mesh& mesh, bool withFlags)
{
    // Rejects negative counts or a point array shorter than three values per vertex before
    // anything is allocated.
    if (mesh.vertexCount < 0 || mesh.faceCount < 0 ||
        std::int64_t(mesh.points.size()) < 3 * std::int64_t(mesh.vertexCount))
        return nullptr;
    std::unique_ptr<Mesh> copy = mesh_new(MESH_FACES, nullptr);
    copy->vertexCount = mesh.vertexCount;
    // Only the first three values of each of the vertexCount points are copied; any surplus is
    // left behind.
    copy->points.assign(mesh.points.begin(), mesh.points.begin() + 3 * std::ptrdiff_t(mesh.vertexCount));

    bool changed = false;
    const std::size_t length = mesh.faces.size();
    copy->faces.reserve(length);
    std::size_t pos = 0;
    std::vector<int> kept;
    // The face list is one run per face: a corner count n followed by n vertex indices, with pos
    // at the current count.
    for (int f = 0; f < mesh.faceCount; ++f) {
        if (pos >= length)
            return nullptr;
        const int n = mesh.faces[pos];
        // pos < length holds here, so length - pos - 1 cannot wrap; it is the room left for
        // corners after the count.
        if (n < 0 || std::size_t(n) > length - pos - 1)
            return nullptr;
        const int* c = mesh.faces.data() + pos + 1;
        kept.clear();
        for (int k = 0; k < n; ++k) {
            if (c[k] < 0 || c[k] >= mesh.vertexCount)
                return nullptr;
            // A corner is kept only when it differs from the next one cyclically: 5 5 7 8 keeps 5
            // 7 8, 2 2 2 keeps nothing, and non-adjacent repeats as in 1 2 1 3 stay.
            if (c[k] != c[(k + 1) % n])
                kept.push_back(c[k]);
        }
        // changed marks only removed corners; a face that began with fewer than three corners is
        // dropped below without setting it.
        if (int(kept.size()) != n)
            changed = true;
        if (kept.size() >= 3) {
            copy->faces.push_back(int(kept.size()));
            copy->faces.insert(copy->faces.end(), kept.begin(), kept.end());
            ++copy->faceCount;
        }
        pos += std::size_t(n) + 1;
    }
    copy->faceListLength = int(copy->faces.size());

    // The old edge list is reused only if it has at least one edge, enough entries, and every pair
    // names two distinct vertices in range.
    bool edgesUsable = mesh.edgeCount > 0 && std::int64_t(mesh.edges.size()) >= 2 * std::int64_t(mesh.edgeCount);
    for (int e = 0; edgesUsable && e < mesh.edgeCount; ++e) {
        const int a = mesh.edges[2 * std::size_t(e)], b = mesh.edges[2 * std::size_t(e) + 1];
        edgesUsable = a >= 0 && a < mesh.vertexCount && b >= 0 && b < mesh.vertexCount && a != b;
    }
    if (changed || !edgesUsable) {
        mesh_build_edges(copy.get());
        if (withFlags && edgesUsable && std::int64_t(mesh.edgeFlags.size()) >= mesh.edgeCount) {
            // Flags follow their vertex pairs into the new list.
            CEdgeHash old(std::size_t(mesh.edgeCount) + 1);
            for (int e = 0; e < mesh.edgeCount; ++e) {
                int& slot = old.Slot(mesh.edges[2 * std::size_t(e)], mesh.edges[2 * std::size_t(e) + 1]);
                if (slot == CEdgeHash::NONE)
                    slot = e;
            }
            // Rebuilt edges whose vertex pair was not in the old list get flag 0.
            copy->edgeFlags.assign(std::size_t(copy->edgeCount), 0);
            for (int e = 0; e < copy->edgeCount; ++e) {
                const int o = old.Find(copy->edges[2 * std::size_t(e)], copy->edges[2 * std::size_t(e) + 1]);
                if (o != CEdgeHash::NONE)
                    copy->edgeFlags[std::size_t(e)] = mesh.edgeFlags[std::size_t(o)];
            }
        }
    } else {
        copy->edgeCount = mesh.edgeCount;
        // The first edgeCount pairs are taken over in order, so old flag indices still line up.
        copy->edges.assign(mesh.edges.begin(), mesh.edges.begin() + 2 * std::ptrdiff_t(mesh.edgeCount));
        if (withFlags && std::int64_t(mesh.edgeFlags.size()) >= mesh.edgeCount)
            copy->edgeFlags.assign(mesh.edgeFlags.begin(), mesh.edgeFlags.begin() + mesh.edgeCount);
    }
    // With flags asked for, the result always ends with exactly one flag per edge, padded with 0
    // where none were copied.
    if (withFlags)
        copy->edgeFlags.resize(std::size_t(copy->edgeCount), 0);
    return copy;
}

bool SubdivTopology::Build(const Mesh& mesh)
{
    // Counts are stored before they are checked, so they remain set even when Build returns false.
    vertexCount = mesh.vertexCount;
    faceCount = mesh.faceCount;
    edgeCount = mesh.edgeCount;
    if (vertexCount < 0 || faceCount < 0 || edgeCount < 0 ||
        std::int64_t(mesh.points.size()) < 3 * std::int64_t(vertexCount) ||
        std::int64_t(mesh.edges.size()) < 2 * std::int64_t(edgeCount))
        return false;

    edgeVerts.assign(mesh.edges.begin(), mesh.edges.begin() + 2 * std::ptrdiff_t(edgeCount));
    // A repeated pair keeps its first edge index; an out-of-range or looped edge fails the build.
    CEdgeHash index(std::size_t(edgeCount) + 1);
    for (int e = 0; e < edgeCount; ++e) {
        const int a = edgeVerts[2 * std::size_t(e)], b = edgeVerts[2 * std::size_t(e) + 1];
        if (a < 0 || a >= vertexCount || b < 0 || b >= vertexCount || a == b)
            return false;
        int& slot = index.Slot(a, b);
        if (slot == CEdgeHash::NONE)
            slot = e;
    }

    // faceCount + 1 offsets; the last, set after the loop, is the corner total so FaceSize works
    // for the final face.
    faceStart.assign(std::size_t(faceCount) + 1, 0);
    corners.clear();
    cornerEdges.clear();
    // The face list length bounds the corner total, since each face also spends one entry on its
    // count.
    corners.reserve(mesh.faces.size());
    cornerEdges.reserve(mesh.faces.size());
    const std::size_t length = mesh.faces.size();
    std::size_t pos = 0;
    for (int f = 0; f < faceCount; ++f) {
        if (pos >= length)
            return false;
        const int n = mesh.faces[pos];
        if (n < 0 || std::size_t(n) > length - pos - 1)
            return false;
        faceStart[std::size_t(f)] = int(corners.size());
        for (int c = 0; c < n; ++c) {
            const int v = mesh.faces[pos + 1 + std::size_t(c)];
            if (v < 0 || v >= vertexCount)
                return false;
            corners.push_back(v);
        }
        // Side c runs from corner c to corner (c + 1) % n; corners 4 9 2 give sides 4-9, 9-2 and
        // 2-4, each of which must be in the edge list.
        for (int c = 0; c < n; ++c) {
            const int a = mesh.faces[pos + 1 + std::size_t(c)];
            const int b = mesh.faces[pos + 1 + std::size_t((c + 1) % n)];
            // A repeated adjacent corner has no edge and fails like a missing side.
            const int e = a == b ? CEdgeHash::NONE : index.Find(a, b);
            if (e == CEdgeHash::NONE)
                return false;
            cornerEdges.push_back(e);
        }
        pos += std::size_t(n) + 1;
    }
    faceStart[std::size_t(faceCount)] = int(corners.size());
    // Runs last because it needs faceStart and cornerEdges complete.
    LinkEdgeFaces();
    return true;
}

bool SubdivTopology::EdgesManifold() const
{
    // Reads what LinkEdgeFaces fills; an edge with no face, more than two, or one face in both
    // slots (a face using it twice) fails.
    for (int e = 0; e < edgeCount; ++e) {
        const int n = edgeFaceCount[std::size_t(e)];
        if (n < 1 || n > 2 || (n == 2 && edgeFaces[2 * std::size_t(e)] == edgeFaces[2 * std::size_t(e) + 1]))
            return false;
    }
    return true;
}

bool SubdivTopology::VerticesManifold() const
{
    std::vector<int> edges(std::size_t(vertexCount), 0), faces(std::size_t(vertexCount), 0);
    for (int v : edgeVerts)
        ++edges[std::size_t(v)];
    for (int v : corners) // a face naming a vertex twice counts twice, which no border allows
        ++faces[std::size_t(v)];
    for (int v = 0; v < vertexCount; ++v) {
        const int ne = edges[std::size_t(v)], nf = faces[std::size_t(v)];
        // Counted per edge endpoint and per corner: an inner vertex of valence 4 has 4 edges and 4
        // faces, a border vertex with 3 edges has 2 faces, and an isolated vertex fails.
        if (ne == 0 || nf == 0 || (nf != ne && nf != ne - 1))
            return false;
    }
    return true;
}

void SubdivTopology::Resize(std::int64_t vertices, std::int64_t edges, std::int64_t faces, std::int64_t cornerTotal)
{
    vertexCount = int(vertices);
    edgeCount = int(edges);
    faceCount = int(faces);
    // New int entries start at 0, existing ones within the new sizes are kept, and edgeFaces and
    // edgeFaceCount are not touched.
    faceStart.resize(std::size_t(faces) + 1);
    corners.resize(std::size_t(cornerTotal));
    cornerEdges.resize(std::size_t(cornerTotal));
    edgeVerts.resize(2 * std::size_t(edges));
}

void SubdivTopology::Reserve(std::int64_t edges, std::int64_t faces, std::int64_t cornerTotal)
{
    auto room = [](auto& v, std::int64_t n) {
        // Calls memory_reserve_huge only when capacity falls short, so a vector already large
        // enough keeps its contents.
        if (std::int64_t(v.capacity()) < n)
            memory_reserve_huge(v, std::size_t(n));
    };
    room(faceStart, faces + 1);
    room(corners, cornerTotal);
    room(cornerEdges, cornerTotal);
    room(edgeVerts, 2 * edges);
}

void SubdivTopology::LinkEdgeFaces()
{
    edgeFaces.assign(2 * std::size_t(edgeCount), -1);
    edgeFaceCount.assign(std::size_t(edgeCount), 0);
    for (int f = 0; f < faceCount; ++f)
        for (int i = faceStart[std::size_t(f)]; i < faceStart[std::size_t(f) + 1]; ++i) {
            const int e = cornerEdges[std::size_t(i)];
            int& n = edgeFaceCount[std::size_t(e)];
            // The first two faces in face order fill the slots: an edge of faces 3, 5 and 8 gets
            // slots 3 and 5 and a count of 3.
            if (n < 2)
                edgeFaces[2 * std::size_t(e) + std::size_t(n)] = f;
            // Counting continues past two so non-manifold edges show, but stops at the int maximum
            // instead of overflowing.
            if (n < 0x7fffffff)
                ++n;
        }
}
