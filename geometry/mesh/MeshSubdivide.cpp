#include "geometry/mesh/MeshSubdivide.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/memory/MemoryHint.h"
#include "geometry/mesh/MeshLibrary.h"
#include "geometry/model/QemLimits.h"
#include "geometry/mesh/SubdivTopology.h"

namespace {

constexpr int TYPE_CATMULL_CLARK = 2;
constexpr int TYPE_LOOP = 8;

// Sizes of one refined level; every count is checked in 64 bits before anything is allocated.
struct LevelSize {
    std::int64_t vertices, edges, faces, corners;

    bool Fits() const
    {
        const std::int64_t cap = QEM_MAX_SUBDIVIDED_FACES;
        return faces <= cap && vertices <= 4 * cap && edges <= 4 * cap && corners <= 4 * cap;
    }
};

inline Point* as_points(std::vector<float>& v) { return reinterpret_cast<Point*>(v.data()); }
inline const Point* as_points(const std::vector<float>& v) { return reinterpret_cast<const Point*>(v.data()); }

LevelSize size_of(const SubdivTopology& t)
{
    return {t.vertexCount, t.edgeCount, t.faceCount, t.CornerCount()};
}

LevelSize catmull_clark_size(const LevelSize& s)
{
    return {s.vertices + s.edges + s.faces, 2 * s.edges + s.corners, s.corners, 4 * s.corners};
}

LevelSize loop_size(const LevelSize& s)
{
    return {s.vertices + s.edges, 2 * s.edges + 3 * s.faces, 4 * s.faces, 12 * s.faces};
}

// Per-vertex and per-edge sums of one level, kept across levels so that their memory is taken once.
struct Workspace {
    std::vector<int> valence, count, ends; // ends: two far ends a vertex
    std::vector<int> edgeFaces;            // faces of each edge
    std::vector<unsigned char> marks;      // border or crease edges a vertex
    std::vector<Point> vertexSumA, vertexSumB, edgeSum;

    void Reserve(std::int64_t vertices, std::int64_t edges)
    {
        auto room = [](auto& v, std::int64_t n) {
            if (std::int64_t(v.capacity()) < n)
                memory_reserve_huge(v, std::size_t(n));
        };
        room(valence, vertices);
        room(count, vertices);
        room(ends, 2 * vertices);
        room(marks, vertices);
        room(vertexSumA, vertices);
        room(vertexSumB, vertices);
        room(edgeSum, edges);
        room(edgeFaces, edges);
    }

    // Per edge: its number of faces, and the sum of a point of each face (the face point or the
    // corner across the edge).
    template <class FacePoint>
    void SumOverEdgeFaces(const SubdivTopology& t, FacePoint&& point)
    {
        edgeFaces.assign(std::size_t(t.edgeCount), 0);
        edgeSum.assign(std::size_t(t.edgeCount), Point());
        for (int f = 0; f < t.faceCount; ++f)
            for (int i = t.faceStart[std::size_t(f)]; i < t.faceStart[std::size_t(f) + 1]; ++i) {
                const int e = t.cornerEdges[std::size_t(i)];
                ++edgeFaces[std::size_t(e)];
                edgeSum[std::size_t(e)] += point(f, i);
            }
    }
};

// Records far end w of a border or crease edge at v: the first two are kept.
inline void mark_end(Workspace& ws, int v, int w)
{
    unsigned char& k = ws.marks[std::size_t(v)];
    if (k < 2)
        ws.ends[2 * std::size_t(v) + k] = w;
    if (k < 255)
        ++k;
}

// One Catmull-Clark level. New points: face points, then edge points, then vertex points. Each
// corner of each face becomes one quad with the face's own winding.
void catmull_clark_level(const SubdivTopology& t, const std::vector<float>& pts, Workspace& ws, SubdivTopology& out,
                         std::vector<float>& outPts)
{
    const int V = t.vertexCount, E = t.edgeCount, F = t.faceCount, C = t.CornerCount();
    const LevelSize size = catmull_clark_size(size_of(t));
    const Point* p = as_points(pts);
    outPts.resize(3 * std::size_t(size.vertices)); // every point is written below
    Point* fp = as_points(outPts);
    Point* ep = fp + F;
    Point* vp = ep + E;

    for (int f = 0; f < F; ++f) {
        const int b = t.faceStart[std::size_t(f)], n = t.FaceSize(f);
        Point s;
        for (int i = b; i < b + n; ++i)
            s += p[t.corners[std::size_t(i)]];
        fp[f] = s * (1.0f / float(n));
    }

    std::vector<int>& valence = ws.valence;
    std::vector<int>& faces = ws.count;
    std::vector<int>& border = ws.ends; // far ends of a vertex's one-face edges
    std::vector<unsigned char>& borderCount = ws.marks;
    std::vector<Point>& faceSum = ws.vertexSumA;
    std::vector<Point>& midSum = ws.vertexSumB;
    valence.assign(std::size_t(V), 0);
    faces.assign(std::size_t(V), 0);
    border.assign(2 * std::size_t(V), -1);
    borderCount.assign(std::size_t(V), 0);
    faceSum.assign(std::size_t(V), Point());
    midSum.assign(std::size_t(V), Point());
    ws.SumOverEdgeFaces(t, [fp](int f, int) { return fp[f]; });
    for (int e = 0; e < E; ++e) {
        const int a = t.edgeVerts[2 * std::size_t(e)], b = t.edgeVerts[2 * std::size_t(e) + 1];
        const Point mid = (p[a] + p[b]) * 0.5f;
        if (ws.edgeFaces[std::size_t(e)] == 1) {
            ep[e] = mid;
            mark_end(ws, a, b);
            mark_end(ws, b, a);
        } else {
            ep[e] = (p[a] + p[b] + ws.edgeSum[std::size_t(e)]) * 0.25f;
        }
        ++valence[std::size_t(a)];
        ++valence[std::size_t(b)];
        midSum[std::size_t(a)] += mid;
        midSum[std::size_t(b)] += mid;
    }
    for (int f = 0; f < F; ++f)
        for (int i = t.faceStart[std::size_t(f)]; i < t.faceStart[std::size_t(f) + 1]; ++i) {
            const int v = t.corners[std::size_t(i)];
            ++faces[std::size_t(v)];
            faceSum[std::size_t(v)] += fp[f];
        }
    for (int v = 0; v < V; ++v) {
        const int n = valence[std::size_t(v)], m = faces[std::size_t(v)];
        const Point& P = p[v];
        if (n == m && n > 0) {
            const float fn = float(n);
            const Point Q = faceSum[std::size_t(v)] * (1.0f / fn);
            const Point R = midSum[std::size_t(v)] * (2.0f / fn);
            vp[v] = (Q + R + P * (fn - 3.0f)) * (1.0f / fn);
        } else if (m <= 1 || borderCount[std::size_t(v)] != 2) {
            vp[v] = P;
        } else {
            const Point ab = p[border[2 * std::size_t(v)]] + p[border[2 * std::size_t(v) + 1]];
            vp[v] = (P * 6.0f + ab) * 0.125f;
        }
    }

    out.Resize(size.vertices, size.edges, size.faces, size.corners);
    for (int e = 0; e < E; ++e) {
        const std::size_t o = 4 * std::size_t(e);
        out.edgeVerts[o] = F + E + t.edgeVerts[2 * std::size_t(e)];
        out.edgeVerts[o + 1] = F + e;
        out.edgeVerts[o + 2] = F + e;
        out.edgeVerts[o + 3] = F + E + t.edgeVerts[2 * std::size_t(e) + 1];
    }
    for (int f = 0; f < F; ++f) {
        const int b = t.faceStart[std::size_t(f)], n = t.FaceSize(f);
        for (int k = 0; k < n; ++k) {
            const int j = b + k, jp = b + (k + n - 1) % n;
            const int c = t.corners[std::size_t(j)];
            const int e = t.cornerEdges[std::size_t(j)], eprev = t.cornerEdges[std::size_t(jp)];
            out.edgeVerts[2 * std::size_t(2 * E + j)] = f;
            out.edgeVerts[2 * std::size_t(2 * E + j) + 1] = F + e;
            const std::size_t q = 4 * std::size_t(j);
            out.faceStart[std::size_t(j)] = int(q);
            out.corners[q] = F + E + c;
            out.corners[q + 1] = F + e;
            out.corners[q + 2] = f;
            out.corners[q + 3] = F + eprev;
            out.cornerEdges[q] = t.HalfAt(e, c);
            out.cornerEdges[q + 1] = 2 * E + j;
            out.cornerEdges[q + 2] = 2 * E + jp;
            out.cornerEdges[q + 3] = t.HalfAt(eprev, c);
        }
    }
    out.faceStart[std::size_t(C)] = 4 * C;
}

// One Loop level of a triangle mesh. New points: the old vertices moved, then one point an edge.
// Each triangle becomes three corner triangles and a middle one, with its own winding.
void loop_level(const SubdivTopology& t, const std::vector<float>& pts, const std::vector<unsigned char>& flags,
                Workspace& ws, SubdivTopology& out, std::vector<float>& outPts, std::vector<unsigned char>& outFlags)
{
    const int V = t.vertexCount, E = t.edgeCount, F = t.faceCount;
    const LevelSize size = loop_size(size_of(t));
    const Point* p = as_points(pts);
    outPts.resize(3 * std::size_t(size.vertices)); // every point is written below
    Point* vp = as_points(outPts);
    Point* ep = vp + V;

    std::vector<int>& valence = ws.valence;
    std::vector<unsigned char>& creases = ws.marks;
    std::vector<int>& creaseEnds = ws.ends;
    std::vector<Point>& ring = ws.vertexSumA;
    valence.assign(std::size_t(V), 0);
    creases.assign(std::size_t(V), 0);
    creaseEnds.assign(2 * std::size_t(V), -1);
    ring.assign(std::size_t(V), Point());
    for (int e = 0; e < E; ++e) {
        const int a = t.edgeVerts[2 * std::size_t(e)], b = t.edgeVerts[2 * std::size_t(e) + 1];
        ++valence[std::size_t(a)];
        ++valence[std::size_t(b)];
        ring[std::size_t(a)] += p[b];
        ring[std::size_t(b)] += p[a];
        if (flags[std::size_t(e)] & MESH_EDGE_CREASE) {
            mark_end(ws, a, b);
            mark_end(ws, b, a);
        }
    }
    for (int v = 0; v < V; ++v) {
        const int c = creases[std::size_t(v)], n = valence[std::size_t(v)];
        const Point& P = p[v];
        if (c < 2 && n > 0) {
            const double k = 3.0 + 2.0 * std::cos(6.283185307179586 / n);
            const double beta = 0.625 - k * k / 64.0;
            vp[v] = P * float(1.0 - beta) + ring[std::size_t(v)] * float(beta / n);
        } else if (c == 2) {
            const Point ab = p[creaseEnds[2 * std::size_t(v)]] + p[creaseEnds[2 * std::size_t(v) + 1]];
            vp[v] = (P * 6.0f + ab) * 0.125f;
        } else {
            vp[v] = P;
        }
    }

    // The corner across each edge: the one after the edge's second corner.
    ws.SumOverEdgeFaces(t, [&](int f, int i) { return p[t.corners[3 * std::size_t(f) + (i - 3 * f + 2) % 3]]; });
    const std::vector<Point>& opposite = ws.edgeSum;
    for (int e = 0; e < E; ++e) {
        const int a = t.edgeVerts[2 * std::size_t(e)], b = t.edgeVerts[2 * std::size_t(e) + 1];
        const Point ab = p[a] + p[b];
        // A border edge always has two crease ends in a manifold mesh; were it not so, the missing
        // opposite corner is left out rather than taken as the origin.
        if ((creases[std::size_t(a)] < 2 || creases[std::size_t(b)] < 2) && ws.edgeFaces[std::size_t(e)] == 2)
            ep[e] = (ab * 3.0f + opposite[std::size_t(e)]) * 0.125f;
        else
            ep[e] = ab * 0.5f;
    }

    out.Resize(size.vertices, size.edges, size.faces, size.corners);
    outFlags.resize(std::size_t(size.edges)); // every flag is written below
    for (int e = 0; e < E; ++e) {
        const std::size_t o = 4 * std::size_t(e);
        out.edgeVerts[o] = t.edgeVerts[2 * std::size_t(e)];
        out.edgeVerts[o + 1] = V + e;
        out.edgeVerts[o + 2] = V + e;
        out.edgeVerts[o + 3] = t.edgeVerts[2 * std::size_t(e) + 1];
        outFlags[2 * std::size_t(e)] = outFlags[2 * std::size_t(e) + 1] = flags[std::size_t(e)] & MESH_EDGE_CREASE;
    }
    std::fill(outFlags.begin() + 2 * std::ptrdiff_t(E), outFlags.end(), 0);
    for (int f = 0; f < F; ++f) {
        const int* c = t.corners.data() + 3 * std::size_t(f);
        const int* e = t.cornerEdges.data() + 3 * std::size_t(f);
        const int inner = 2 * E + 3 * f;
        for (int k = 0; k < 3; ++k) {
            const int kp = (k + 2) % 3;
            out.edgeVerts[2 * std::size_t(inner + k)] = V + e[k];
            out.edgeVerts[2 * std::size_t(inner + k) + 1] = V + e[(k + 1) % 3];
            const std::size_t q = 3 * (3 * std::size_t(f) + std::size_t(k));
            out.corners[q] = c[k];
            out.corners[q + 1] = V + e[k];
            out.corners[q + 2] = V + e[kp];
            out.cornerEdges[q] = t.HalfAt(e[k], c[k]);
            out.cornerEdges[q + 1] = inner + kp;
            out.cornerEdges[q + 2] = t.HalfAt(e[kp], c[k]);
            const std::size_t m = 3 * (3 * std::size_t(F) + std::size_t(f)) + std::size_t(k);
            out.corners[m] = V + e[k];
            out.cornerEdges[m] = inner + k;
        }
    }
    for (int f = 0; f <= 4 * F; ++f)
        out.faceStart[std::size_t(f)] = 3 * f;
}

// The refined record of the final level.
std::unique_ptr<Mesh> make_record(SubdivTopology& t, std::vector<float>&& pts, int scheme, int level)
{
    std::unique_ptr<Mesh> m = mesh_new(MESH_FACES, nullptr);
    m->vertexCount = t.vertexCount;
    m->points = std::move(pts);
    m->edgeCount = t.edgeCount;
    m->edges = std::move(t.edgeVerts);
    m->faceCount = t.faceCount;
    memory_reserve_huge(m->faces, std::size_t(t.faceCount) + t.corners.size());
    m->faces.resize(std::size_t(t.faceCount) + t.corners.size());
    std::size_t o = 0;
    for (int f = 0; f < t.faceCount; ++f) {
        const int b = t.faceStart[std::size_t(f)], n = t.FaceSize(f);
        m->faces[o++] = n;
        std::copy(t.corners.begin() + b, t.corners.begin() + b + n, m->faces.begin() + std::ptrdiff_t(o));
        o += std::size_t(n);
    }
    m->faceListLength = int(m->faces.size());
    mesh_set_flag(m.get(), MESH_SUBDIVIDED, true);
    m->scheme = scheme;
    m->subdivisionLevel = level;
    return m;
}

// Shared by both schemes: the cleaned copy, returned unrefined when there is nothing to do or the
// mesh is not manifold; otherwise refined level by level while the sizes stay under the caps.
std::unique_ptr<Mesh> refine(Mesh* mesh, int level, int scheme)
{
    std::unique_ptr<Mesh> copy = subdiv_clean_copy(*mesh, scheme == TYPE_LOOP);
    if (!copy)
        return nullptr;
    level = std::min(level, QEM_MAX_SUBDIVISION_LEVEL);
    if (level <= 0 || copy->faceCount == 0)
        return copy;
    // A vertex that the adjacency status calls non-manifold, an edge of more than two faces (or
    // of one face twice): no sound refinement.
    SubdivTopology topo;
    if (!topo.Build(*copy) || !topo.VerticesManifold() || !topo.EdgesManifold())
        return copy;
    if (scheme == TYPE_LOOP) {
        // A face of any other size would not fit the exactly sized triangle arrays.
        for (int f = 0; f < topo.faceCount; ++f)
            if (topo.FaceSize(f) != 3)
                return copy;
    }

    std::vector<float> pts = copy->points;
    std::vector<unsigned char> flags;
    if (scheme == TYPE_LOOP) {
        flags = copy->edgeFlags;
        for (int e = 0; e < topo.edgeCount; ++e)
            if (topo.edgeFaceCount[std::size_t(e)] == 1)
                flags[std::size_t(e)] |= MESH_EDGE_CREASE;
    }
    // The sizes of every level first: the refinement stops before a level that would pass a cap,
    // and the two alternating buffers are made as large as the last level at once.
    std::vector<LevelSize> sizes;
    LevelSize s = size_of(topo);
    while (int(sizes.size()) < level) {
        s = scheme == TYPE_LOOP ? loop_size(s) : catmull_clark_size(s);
        if (!s.Fits())
            break;
        sizes.push_back(s);
    }
    const int done = int(sizes.size());
    if (done == 0)
        return copy;
    const LevelSize& last = sizes.back();
    const LevelSize& input = done > 1 ? sizes[std::size_t(done) - 2] : size_of(topo);
    Workspace ws;
    ws.Reserve(input.vertices, input.edges);
    SubdivTopology next;
    std::vector<float> nextPts;
    std::vector<unsigned char> nextFlags;
    for (int l = 0; l < done; ++l) {
        next.Reserve(last.edges, last.faces, last.corners);
        if (std::int64_t(nextPts.capacity()) < 3 * last.vertices)
            memory_reserve_huge(nextPts, 3 * std::size_t(last.vertices));
        if (scheme == TYPE_LOOP) {
            if (std::int64_t(nextFlags.capacity()) < last.edges)
                memory_reserve_huge(nextFlags, std::size_t(last.edges));
            loop_level(topo, pts, flags, ws, next, nextPts, nextFlags);
        } else {
            catmull_clark_level(topo, pts, ws, next, nextPts);
        }
        std::swap(topo, next);
        std::swap(pts, nextPts);
        std::swap(flags, nextFlags);
    }
    std::unique_ptr<Mesh> result = make_record(topo, std::move(pts), scheme, done);
    if (scheme == TYPE_LOOP)
        result->edgeFlags = std::move(flags);
    return result;
}

} // namespace

std::unique_ptr<Mesh> mesh_subdivide_faces(Mesh* mesh, int level)
{
    return refine(mesh, level, TYPE_CATMULL_CLARK);
}

std::unique_ptr<Mesh> mesh_subdivide_edges(Mesh* mesh, int level)
{
    return refine(mesh, level, TYPE_LOOP);
}

std::int64_t mesh_subdivision_work(const Mesh& mesh, int level)
{
    level = std::min(level, QEM_MAX_SUBDIVISION_LEVEL);
    if (level < 1)
        return 0;
    const std::int64_t cap = QEM_MAX_SUBDIVIDED_FACES;
    const std::int64_t vertices = std::max(mesh.vertexCount, 0), faces = std::max(mesh.faceCount, 0);
    const std::int64_t corners = std::max<std::int64_t>(std::int64_t(mesh.faceListLength) - faces, 0);
    if (mesh.subdivisionType == TYPE_CATMULL_CLARK || mesh.subdivisionType == TYPE_LOOP) {
        const bool loop = mesh.subdivisionType == TYPE_LOOP;
        LevelSize s{vertices, corners, faces, corners};
        for (int l = 0; l < level; ++l)
            s = loop ? loop_size(s) : catmull_clark_size(s);
        // The refinement stops before a level past the caps (LevelSize::Fits); Catmull-Clark
        // quads become two triangles each.
        return std::min(s.vertices, 4 * cap) + (loop ? 1 : 2) * std::min(s.faces, cap);
    }
    // Patches of n samples an edge: the edge samples and the inner points of triangles and quads;
    // n x n triangles or quads a face, or one polygon of n points an edge (n x corners - 2
    // triangles) for a larger face.
    const std::int64_t n = 2 * std::int64_t(level);
    const std::int64_t points = vertices + corners * (n - 1) + faces * (n - 1) * (n - 1);
    const std::int64_t triangles = 2 * n * n * faces + n * corners;
    return std::min(points, 4 * cap) + std::min(triangles, 8 * cap);
}

std::unique_ptr<Mesh> mesh_subdivide(Mesh* mesh, int level)
{
    if (!mesh || level < 1)
        return nullptr;
    if (mesh->subdivisionType == TYPE_CATMULL_CLARK)
        return mesh_subdivide_faces(mesh, level);
    if (mesh->subdivisionType == TYPE_LOOP)
        return mesh_subdivide_edges(mesh, level);
    // The patch scheme samples each edge 2L times; the record's level is doubled for the pass.
    const int stored = mesh->subdivisionLevel;
    mesh->subdivisionLevel = 2 * std::min(level, QEM_MAX_SUBDIVISION_LEVEL);
    std::unique_ptr<Mesh> result = mesh_subdivide_patches(mesh);
    mesh->subdivisionLevel = stored;
    return result;
}
