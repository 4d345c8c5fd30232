#include <cmath>
#include <vector>

#include "geometry/EdgeHash.h"
#include "geometry/MeshLibrary.h"

namespace {

// Fans longer than this are left unsplit.
constexpr int MAX_FAN = 99;

struct Normal {
    double x = 0, y = 0, z = 1;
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
    if (!(len >= 1e-11))
        return false;
    n.x = nx / len;
    n.y = ny / len;
    n.z = nz / len;
    return true;
}

int corner_of(const int* tri, int v)
{
    for (int k = 0; k < 3; ++k)
        if (tri[k] == v)
            return k;
    return -1;
}

} // namespace

void mesh_remove_degenerate(Mesh* mesh, std::vector<int>* origin)
{
    int count = mesh->triangleCount;
    int* t = mesh->triangles.data();
    const bool materials = mesh->triangleMaterials.size() >= std::size_t(count) && count > 0;
    if (origin) {
        origin->resize(std::size_t(count));
        for (int i = 0; i < count; ++i)
            (*origin)[std::size_t(i)] = i;
    }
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
        --count;
    }
    mesh->triangleCount = count;
    mesh->triangles.resize(std::size_t(count) * 3);
    if (materials)
        mesh->triangleMaterials.resize(std::size_t(count));
    if (origin)
        origin->resize(std::size_t(count));
}

void mesh_compute_normals(Mesh* mesh, std::vector<int>* triangleOrigin)
{
    const double threshold = std::cos(double(mesh->creaseAngle));
    mesh_remove_degenerate(mesh, triangleOrigin);

    const int triCount = mesh->triangleCount;
    std::vector<int>& tris = mesh->triangles;
    std::vector<float>& store = mesh->RenderVertexStore();
    int vertexCount = mesh->renderVertexCount;

    // Face normals; a collinear triangle is tried in two other corner orders before it keeps (0, 1, 0).
    std::vector<Normal> faceNormals(static_cast<std::size_t>(triCount));
    for (int t = 0; t < triCount; ++t) {
        const int a = tris[3 * t], b = tris[3 * t + 1], c = tris[3 * t + 2];
        Normal& n = faceNormals[std::size_t(t)];
        if (!face_normal(store.data(), a, b, c, n) && !face_normal(store.data(), b, c, a, n) &&
            !face_normal(store.data(), c, b, a, n)) {
            n.x = 0;
            n.y = 1;
            n.z = 0;
        }
    }

    // Neighbours across each edge (edge k joins corners k and k + 1): every edge pairs with the
    // first later free edge joining the same two vertices.
    std::vector<int> neighbour(std::size_t(triCount) * 3, -1);
    {
        CEdgeHash pending(std::size_t(triCount) * 3 / 2 + 1);
        for (int t = 0; t < triCount; ++t) {
            for (int k = 0; k < 3; ++k) {
                int& slot = pending.Slot(tris[3 * t + k], tris[3 * t + (k + 1) % 3]);
                if (slot == CEdgeHash::NONE) {
                    slot = 3 * t + k;
                } else {
                    neighbour[std::size_t(slot)] = t;
                    neighbour[3 * std::size_t(t) + k] = slot / 3;
                    slot = CEdgeHash::NONE;
                }
            }
        }
    }

    std::vector<unsigned char> visited(std::size_t(vertexCount), 0);
    std::vector<int> fan;
    fan.reserve(MAX_FAN + 1);
    std::vector<unsigned char> crease;
    crease.reserve(MAX_FAN + 1);
    for (int t0 = 0; t0 < triCount; ++t0) {
        for (int c0 = 0; c0 < 3; ++c0) {
            const int v = tris[3 * t0 + c0];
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
                const int n = neighbour[3 * std::size_t(cur) + c];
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
                if (nt[s] == v) {
                    // Same direction as in the current triangle: swap the edge's corners.
                    const int s1 = (s + 1) % 3, s2 = (s + 2) % 3;
                    std::swap(nt[s], nt[s1]);
                    std::swap(neighbour[3 * std::size_t(n) + s1], neighbour[3 * std::size_t(n) + s2]);
                    Normal& fnn = faceNormals[std::size_t(n)];
                    fnn.x = -fnn.x;
                    fnn.y = -fnn.y;
                    fnn.z = -fnn.z;
                }
                fan.push_back(n);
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
                if (p.x * q.x + p.y * q.y + p.z * q.z < threshold) {
                    crease[std::size_t(i)] = 1;
                    ++creases;
                }
            }
            if (creases == 0)
                continue;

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
            if (creases == 1) {
                for (int i = 1; i < size; ++i)
                    renumber(fan[std::size_t(i)], add_copy());
                continue;
            }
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
    std::vector<double> sums(std::size_t(vertexCount) * 3, 0.0);
    for (int t = 0; t < triCount; ++t) {
        const Normal& n = faceNormals[std::size_t(t)];
        for (int k = 0; k < 3; ++k) {
            double* s = &sums[3 * std::size_t(tris[3 * t + k])];
            s[0] += n.x;
            s[1] += n.y;
            s[2] += n.z;
        }
    }
    mesh->normals.assign(std::size_t(vertexCount) * 3, 0.0f);
    for (int v = 0; v < vertexCount; ++v) {
        const double* s = &sums[3 * std::size_t(v)];
        const double len = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
        const double f = len >= 1e-6 ? 1.0 / len : 1.0;
        for (int k = 0; k < 3; ++k)
            mesh->normals[3 * std::size_t(v) + k] = float(s[k] * f);
    }
    store.resize(std::size_t(vertexCount) * 3);
    mesh->renderVertexCount = vertexCount;
}
