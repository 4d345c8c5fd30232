/*
 * Computes per-vertex normals for the render mesh. Degenerate triangles are dropped first, face
 * normals are taken in double precision, and pair_edges links each triangle edge to the triangle
 * across it. Each vertex is then handled once, through the first triangle that holds it: its fan
 * is walked across neighbours, and triangles that run the other way are turned round. Where
 * consecutive face normals differ by more than the crease angle, the vertex gets copies at the end
 * of the vertex store, and the fan's triangles are renumbered to use them. Vertex normals come
 * last, as normalized sums of the face normals around each vertex, copies included.
 */
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/memory/MemoryHint.h"
#include "geometry/mesh/MeshLibrary.h"

namespace {

// Fans longer than this are left unsplit.
constexpr int MAX_FAN = 99;

// Face normals are computed in double precision and kept in single precision.
struct Normal {
    float x = 0, y = 0, z = 1;
};

bool face_normal(const float* v, int a, int b, int c, Normal& n)
{
    const float* pa = v + 3 * std::size_t(a);
    const float* pb = v + 3 * std::size_t(b);
    const float* pc = v + 3 * std::size_t(c);
    const double ux = double(pb[0]) - pa[0], uy = double(pb[1]) - pa[1], uz = double(pb[2]) - pa[2];
    const double wx = double(pc[0]) - pa[0], wy = double(pc[1]) - pa[1], wz = double(pc[2]) - pa[2];
    const double nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    // The negated test also rejects a NaN length, so triangles with non-finite or nearly
    // coincident corners return false and leave n untouched.
    if (!(len >= 1e-11))
        return false;
    n.x = float(nx / len);
    n.y = float(ny / len);
    n.z = float(nz / len);
    return true;
}

// Edge slots 3t + k sorted by their smaller vertex (counting sort, so slots stay in order within
// a vertex), then by their larger one: the slots of one vertex pair end up next to each other in
// slot order, and pairing them two by two matches each edge with the first later free one.
void pair_edges(const int* tris, int triCount, int vertexCount, std::vector<int>& neighbour)
{
    const std::size_t slots = std::size_t(triCount) * 3;
    auto ends = [tris](std::size_t e, int& lo, int& hi) {
        // Slot e is corner e % 3 of triangle e / 3 and runs to the next corner of the same
        // triangle: slot 5 joins tris[5] and tris[3].
        const int a = tris[e], b = tris[e - e % 3 + (e % 3 + 1) % 3];
        lo = a < b ? a : b;
        hi = a < b ? b : a;
    };
    std::vector<int> start;
    memory_assign_huge(start, std::size_t(vertexCount) + 1, 0);
    for (std::size_t e = 0; e < slots; ++e) {
        int lo, hi;
        ends(e, lo, hi);
        // This is the counting pass: after the prefix sum, start holds the offset of each smaller
        // vertex's slots.
        ++start[std::size_t(lo) + 1];
    }
    for (int v = 0; v < vertexCount; ++v)
        start[std::size_t(v) + 1] += start[std::size_t(v)];
    std::vector<int> order;
    memory_assign_huge(order, slots, 0);
    {
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (std::size_t e = 0; e < slots; ++e) {
            int lo, hi;
            ends(e, lo, hi);
            order[std::size_t(fill[std::size_t(lo)]++)] = int(e);
        }
    }
    std::vector<std::pair<int, int>> bucket; // (larger vertex, slot)
    for (int v = 0; v < vertexCount; ++v) {
        const int b0 = start[std::size_t(v)], b1 = start[std::size_t(v) + 1];
        if (b1 - b0 < 2)
            continue;
        bucket.clear();
        for (int i = b0; i < b1; ++i) {
            int lo, hi;
            ends(std::size_t(order[std::size_t(i)]), lo, hi);
            bucket.emplace_back(hi, order[std::size_t(i)]);
        }
        // Sorting by (larger vertex, slot) puts the slots of each vertex pair together, in slot
        // order.
        std::sort(bucket.begin(), bucket.end());
        for (std::size_t i = 0; i + 1 < bucket.size();) {
            // Slots pair up two at a time. If three slots share one pair, the first two are linked
            // and the third keeps -1.
            if (bucket[i].first != bucket[i + 1].first) {
                ++i;
                continue;
            }
            const int e1 = bucket[i].second, e2 = bucket[i + 1].second;
            // neighbour holds the triangle across the edge, not the slot. The caller fills it with
            // -1 for triCount * 3 slots.
            neighbour[std::size_t(e1)] = e2 / 3;
            neighbour[std::size_t(e2)] = e1 / 3;
            i += 2;
        }
    }
}

// Returns the index (0 to 2) of v in the triangle, or -1 when v is not a corner.
int corner_of(const int* tri, int v)
{
    for (int k = 0; k < 3; ++k)
        if (tri[k] == v)
            return k;
    return -1;
}

} // namespace

void mesh_remove_degenerate(Mesh* mesh, std::vector<int>* origin, std::vector<int>* corners)
{
    int count = mesh->triangleCount;
    int* t = mesh->triangles.data();
    // Per-triangle materials follow their triangles only when there is one material for every
    // triangle.
    const bool materials = mesh->triangleMaterials.size() >= std::size_t(count) && count > 0;
    if (origin) {
        origin->resize(std::size_t(count));
        for (int i = 0; i < count; ++i)
            (*origin)[std::size_t(i)] = i;
    }
    // i is not advanced after a removal, so the triangle moved in from the end is tested as well.
    // Example: with triangles 0 and 2 degenerate among 0..3, triangle 3 fills slot 0, then 2 is
    // removed as the last, leaving 3, 1.
    for (int i = 0; i < count;) {
        int* tri = t + 3 * std::size_t(i);
        if (tri[0] != tri[1] && tri[1] != tri[2] && tri[0] != tri[2]) {
            ++i;
            continue;
        }
        const int last = count - 1;
        const int* src = t + 3 * std::size_t(last);
        tri[0] = src[0];
        tri[1] = src[1];
        tri[2] = src[2];
        if (materials)
            mesh->triangleMaterials[std::size_t(i)] = mesh->triangleMaterials[std::size_t(last)];
        if (origin)
            (*origin)[std::size_t(i)] = (*origin)[std::size_t(last)];
        if (corners)
            for (int k = 0; k < 3; ++k)
                (*corners)[3 * std::size_t(i) + k] = (*corners)[3 * std::size_t(last) + k];
        --count;
    }
    mesh->triangleCount = count;
    mesh->triangles.resize(std::size_t(count) * 3);
    if (materials)
        mesh->triangleMaterials.resize(std::size_t(count));
    if (origin)
        origin->resize(std::size_t(count));
    if (corners)
        corners->resize(std::size_t(count) * 3);
}

void mesh_compute_normals(Mesh* mesh, std::vector<int>* triangleOrigin, std::vector<int>* cornerData)
{
    // A dot product of neighbouring unit face normals below this cosine marks a crease. std::cos
    // takes radians, so an angle of 0.5 gives about 0.878, and two faces at right angles (dot 0)
    // are split.
    const double threshold = std::cos(double(mesh->creaseAngle));
    // cornerData shorter than three values per triangle is dropped and not used at all.
    if (cornerData && cornerData->size() < mesh->triangles.size())
        cornerData = nullptr;
    mesh_remove_degenerate(mesh, triangleOrigin, cornerData);

    const int triCount = mesh->triangleCount;
    std::vector<int>& tris = mesh->triangles;
    std::vector<float>& store = mesh->RenderVertexStore();
    int vertexCount = mesh->renderVertexCount;

    // Face normals; a collinear triangle is tried in two other corner orders before it keeps (0, 1, 0).
    std::vector<Normal> faceNormals;
    memory_assign_huge(faceNormals, std::size_t(triCount), Normal());
    for (int t = 0; t < triCount; ++t) {
        const int a = tris[3 * t], b = tris[3 * t + 1], c = tris[3 * t + 2];
        Normal& n = faceNormals[std::size_t(t)];
        // The third order reverses the first, so a normal found there points the other way.
        if (!face_normal(store.data(), a, b, c, n) && !face_normal(store.data(), b, c, a, n) &&
            !face_normal(store.data(), c, b, a, n)) {
            n.x = 0;
            n.y = 1;
            n.z = 0;
        }
    }

    // Neighbours across each edge (edge k joins corners k and k + 1): every edge pairs with the
    // first later free edge joining the same two vertices.
    std::vector<int> neighbour;
    memory_assign_huge(neighbour, std::size_t(triCount) * 3, -1);
    pair_edges(tris.data(), triCount, vertexCount, neighbour);

    std::vector<unsigned char> visited(std::size_t(vertexCount), 0);
    std::vector<int> fan;
    fan.reserve(MAX_FAN + 1);
    std::vector<unsigned char> crease;
    crease.reserve(MAX_FAN + 1);
    for (int t0 = 0; t0 < triCount; ++t0) {
        for (int c0 = 0; c0 < 3; ++c0) {
            const int v = tris[3 * t0 + c0];
            // Each vertex is handled once, from the first triangle found that holds it.
            if (visited[std::size_t(v)])
                continue;
            visited[std::size_t(v)] = 1;

            // Walk around v across the edge that leaves it, turning neighbours that run the wrong
            // way so that the fan is consistently oriented.
            fan.clear();
            fan.push_back(t0);
            int cur = t0;
            bool gaveUp = false;
            for (;;) {
                int* ct = &tris[3 * std::size_t(cur)];
                const int c = corner_of(ct, v);
                // Corner c starts the edge that leaves v, so its neighbour entry gives the next
                // triangle around v.
                const int n = neighbour[3 * std::size_t(cur) + c];
                // The walk stops at a border edge or when it comes back to t0. It goes one way
                // only, so at a border the triangles on the other side of t0 stay out of the fan
                // and keep v.
                if (n < 0 || n == t0)
                    break;
                int* nt = &tris[3 * std::size_t(n)];
                // The shared edge: the neighbour's slot that points back here and holds v (its
                // other end may already have been renumbered to a split copy).
                int s = -1;
                for (int k = 0; k < 3; ++k) {
                    if (neighbour[3 * std::size_t(n) + k] == cur && (nt[k] == v || nt[(k + 1) % 3] == v)) {
                        s = k;
                        break;
                    }
                }
                if (s < 0 || corner_of(nt, v) < 0)
                    break;
                // Swapping corners s and s + 1 reverses the triangle. Its other two edges trade
                // vertex pairs, so their neighbour entries swap too, and the face normal is
                // negated to match.
                if (nt[s] == v) {
                    // Same direction as in the current triangle: swap the edge's corners.
                    const int s1 = (s + 1) % 3, s2 = (s + 2) % 3;
                    std::swap(nt[s], nt[s1]);
                    if (cornerData)
                        std::swap((*cornerData)[3 * std::size_t(n) + s], (*cornerData)[3 * std::size_t(n) + s1]);
                    std::swap(neighbour[3 * std::size_t(n) + s1], neighbour[3 * std::size_t(n) + s2]);
                    Normal& fnn = faceNormals[std::size_t(n)];
                    fnn.x = -fnn.x;
                    fnn.y = -fnn.y;
                    fnn.z = -fnn.z;
                }
                fan.push_back(n);
                // A fan longer than MAX_FAN triangles is left unsplit, but triangles already
                // turned round stay turned.
                if (int(fan.size()) > MAX_FAN) {
                    gaveUp = true;
                    break;
                }
                cur = n;
            }
            if (gaveUp)
                continue;

            const int size = int(fan.size());
            crease.assign(std::size_t(size), 0);
            int creases = 0;
            for (int i = 0; i < size; ++i) {
                const Normal& p = faceNormals[std::size_t(fan[std::size_t(i)])];
                const Normal& q = faceNormals[std::size_t(fan[std::size_t((i + 1) % size)])];
                // Entry i compares fan triangle i with triangle i + 1, and the last with the
                // first.
                if (double(p.x) * q.x + double(p.y) * q.y + double(p.z) * q.z < threshold) {
                    crease[std::size_t(i)] = 1;
                    ++creases;
                }
            }
            if (creases == 0)
                continue;

            // Appends a copy of v's position, resizing the store one vertex at a time.
            auto add_copy = [&]() {
                const int copy = vertexCount++;
                store.resize(std::size_t(vertexCount) * 3);
                for (int k = 0; k < 3; ++k)
                    store[3 * std::size_t(copy) + k] = store[3 * std::size_t(v) + k];
                visited.push_back(1); // a copy already has its own fan
                return copy;
            };
            auto renumber = [&](int t, int to) {
                int* tt = &tris[3 * std::size_t(t)];
                const int k = corner_of(tt, v);
                if (k >= 0)
                    tt[k] = to;
            };
            // With one crease, each fan triangle after the first gets a copy of its own.
            if (creases == 1) {
                for (int i = 1; i < size; ++i)
                    renumber(fan[std::size_t(i)], add_copy());
                continue;
            }
            // With k creases, k - 1 copies serve the groups between them. The group after the last
            // crease wraps round to fan[0] and keeps v. Example: 6 triangles with creases after 1
            // and 4 make one copy, used by triangles 2, 3 and 4.
            const int first = vertexCount;
            for (int i = 1; i < creases; ++i)
                add_copy();
            int group = 0;
            for (int i = 0; i < size; ++i) {
                if (group > 0)
                    renumber(fan[std::size_t(i)], first + group - 1);
                if (crease[std::size_t(i)] && ++group == creases)
                    group = 0;
            }
        }
    }

    // Vertex normals: the sum of the face normals around each vertex.
    std::vector<double> sums;
    memory_assign_huge(sums, std::size_t(vertexCount) * 3, 0.0);
    for (int t = 0; t < triCount; ++t) {
        const Normal& n = faceNormals[std::size_t(t)];
        for (int k = 0; k < 3; ++k) {
            double* s = &sums[3 * std::size_t(tris[3 * t + k])];
            s[0] += n.x;
            s[1] += n.y;
            s[2] += n.z;
        }
    }
    memory_assign_huge(mesh->normals, std::size_t(vertexCount) * 3, 0.0f);
    for (int v = 0; v < vertexCount; ++v) {
        const double* s = &sums[3 * std::size_t(v)];
        const double len = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
        // A sum shorter than 1e-6, such as opposite normals cancelling out, is kept unnormalized.
        const double f = len >= 1e-6 ? 1.0 / len : 1.0;
        for (int k = 0; k < 3; ++k)
            mesh->normals[3 * std::size_t(v) + k] = float(s[k] * f);
    }
    // Keeps the store at exactly three floats per render vertex, copies included.
    store.resize(std::size_t(vertexCount) * 3);
    mesh->renderVertexCount = vertexCount;
}
