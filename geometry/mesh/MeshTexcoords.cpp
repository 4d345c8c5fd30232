/*
 * Assigns texture coordinates to a mesh's render vertices. mesh_compute_texcoords uses the first
 * material's texture in one of two ways. Box mapping fits the vertices' bounding box. Otherwise
 * each vertex is projected through the texture's placement into planar, cylindrical or spherical
 * coordinates, a procedural texture is rendered over the window they cover, and wrapped mappings
 * then get seam vertices duplicated. mesh_apply_uv instead takes explicit coordinates per triangle
 * corner and splits vertices that carry more than one. Both may append vertices, so
 * renderVertexCount, the vertex store, normals and texCoords grow together and triangle indices
 * are rewritten to the copies.
 */
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "geometry/mesh/EdgeHash.h"
#include "platform/memory/MemoryHint.h"
#include "geometry/mesh/MeshLibrary.h"
#include "geometry/images/ProceduralTexture.h"

namespace {

constexpr double TWO_PI = 6.283185307179586;
constexpr double PI = 3.141592653589793;

struct Box {
    float min[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    float max[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
};

Box bounds(const float* v, int count)
{
    Box b;
    for (int i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k) {
            b.min[k] = std::min(b.min[k], v[3 * std::size_t(i) + k]);
            b.max[k] = std::max(b.max[k], v[3 * std::size_t(i) + k]);
        }
    // An empty vertex list would leave the FLT_MAX sentinels in place; a zero box keeps every
    // extent at 0.
    if (count == 0)
        for (int k = 0; k < 3; ++k)
            b.min[k] = b.max[k] = 0.0f;
    return b;
}

// Automatic box mapping: u along the longest extent, v along the larger of the two others.
void box_mapping(Mesh* mesh, const Texture& t)
{
    const int count = mesh->renderVertexCount;
    const float* v = mesh->RenderVertices();
    const Box b = bounds(v, count);
    const float e[3] = {b.max[0] - b.min[0], b.max[1] - b.min[1], b.max[2] - b.min[2]};
    int u, w;
    // Ties fall through to the later branches: extents (2, 2, 1) fail both tests, so u is axis 1
    // and w is axis 0.
    if (e[0] > e[1] && e[0] > e[2]) {
        u = 0;
        w = e[1] >= e[2] ? 1 : 2;
    } else if (e[2] >= e[1]) {
        u = 2;
        w = e[1] >= e[0] ? 1 : 0;
    } else {
        u = 1;
        w = e[2] >= e[0] ? 2 : 0;
    }
    // One scale for both directions keeps the aspect: u spans 0..1 and v spans 0..e[w]/e[u]; a box
    // of zero extent uses 1 to avoid dividing by zero.
    const double f = e[u] > 0.0f ? 1.0 / e[u] : 1.0;
    const float* m = t.matrix;
    for (int i = 0; i < count; ++i) {
        const double s = f * (v[3 * std::size_t(i) + u] - b.min[u]);
        const double tt = f * (v[3 * std::size_t(i) + w] - b.min[w]);
        // The texture matrix acts as a 3x3 affine transform of (s, t, 1), with its translation in
        // m[6] and m[7].
        mesh->texCoords[2 * std::size_t(i)] = float(s * m[0] + tt * m[3] + m[6]);
        mesh->texCoords[2 * std::size_t(i) + 1] = float(s * m[1] + tt * m[4] + m[7]);
    }
}

// Fits the inverted placement to the shape's box in place, so that it applies to (p - c) / s.
void fit_placement(Mesh* mesh, Texture& t)
{
    const Box b = bounds(mesh->RenderVertices(), mesh->renderVertexCount);
    float c[3], s[3];
    for (int k = 0; k < 3; ++k) {
        c[k] = (b.min[k] + b.max[k]) * 0.5f;
        s[k] = b.max[k] - b.min[k];
        // A flat axis would divide by zero, so its extent counts as 1.
        if (s[k] == 0.0f)
            s[k] = 1.0f;
    }
    // Row r holds how input axis r feeds each output, so dividing it by s[r] gives the same result
    // as scaling the point by 1/s[r]. Moving c into the translation row makes the placement act on
    // the centred point.
    float* p = t.placement;
    for (int r = 0; r < 3; ++r)
        for (int j = 0; j < 4; ++j)
            p[4 * r + j] /= s[r];
    for (int j = 0; j < 4; ++j)
        p[12 + j] -= c[0] * p[j] + c[1] * p[4 + j] + c[2] * p[8 + j];
}

void project(const Texture& t, const float* pt, double& u, double& v)
{
    const float* p = t.placement;
    double q[3];
    // The point is a row vector times the 4x4 placement, whose translation sits in elements 12 to
    // 14.
    for (int j = 0; j < 3; ++j)
        q[j] = double(pt[0]) * p[j] + double(pt[1]) * p[4 + j] + double(pt[2]) * p[8 + j] + p[12 + j];
    if (t.mapping == 3) {
        u = q[0];
        v = q[1];
    } else if (t.mapping == 2) {
        // Cylindrical: the angle round the q1 axis in turns, so u lies in (-0.5, 0.5]; q = (-1, 0,
        // 0) gives u = 0.
        u = std::atan2(q[2], -q[0]) / TWO_PI;
        v = q[1];
    } else {
        u = std::atan2(q[2], -q[0]) / TWO_PI;
        v = std::atan2(q[1], std::sqrt(q[0] * q[0] + q[2] * q[2])) / PI;
    }
    // Procedural textures rotate by t.rotation and scale about the origin, then shift by 0.5.
    // Image textures shift into 0..1 before repeating, so u = 0 lands at 0.5 * uRepeat.
    if (t.kind == TEXTURE_PROCEDURAL) {
        const double a = t.rotation;
        const double ru = (std::cos(a) * u + std::sin(a) * v) * t.uScale;
        const double rv = (std::cos(a) * v - std::sin(a) * u) * t.vScale;
        u = ru + 0.5;
        v = rv + 0.5;
    } else {
        u = (u + 0.5) * t.uRepeat;
        v = (v + 0.5) * t.vRepeat;
    }
}

void projection_mapping(Mesh* mesh, Texture& t)
{
    fit_placement(mesh, t);
    const int count = mesh->renderVertexCount;
    const float* vtx = mesh->RenderVertices();
    std::vector<double> uv(std::size_t(count) * 2);
    for (int i = 0; i < count; ++i)
        project(t, vtx + 3 * std::size_t(i), uv[2 * std::size_t(i)], uv[2 * std::size_t(i) + 1]);

    if (t.kind == TEXTURE_PROCEDURAL) {
        double lo[2] = {DBL_MAX, DBL_MAX}, hi[2] = {-DBL_MAX, -DBL_MAX};
        for (int i = 0; i < count; ++i)
            for (int k = 0; k < 2; ++k) {
                const double x = uv[2 * std::size_t(i) + k];
                // Non-finite coordinates are kept out of the window so they cannot stretch it;
                // with no finite value at all the window collapses to 0.
                if (std::isfinite(x)) {
                    lo[k] = std::min(lo[k], x);
                    hi[k] = std::max(hi[k], x);
                }
            }
        for (int k = 0; k < 2; ++k)
            if (lo[k] > hi[k])
                lo[k] = hi[k] = 0.0;
        // Wrapped mappings widen the window by 10 % below in u: u over 0.2..0.8 moves lo to 0.14
        // before the 0.1 % pad on both sides.
        if (t.mapping != 3)
            lo[0] -= 0.1 * (hi[0] - lo[0]);
        double range[2];
        for (int k = 0; k < 2; ++k) {
            const double r = hi[k] - lo[k];
            lo[k] -= 0.001 * r;
            hi[k] += 0.001 * r;
            // A window of zero width divides by 1 instead.
            range[k] = hi[k] - lo[k] > 0.0 ? hi[k] - lo[k] : 1.0;
        }
        // The texture is rendered over exactly the padded window, so the normalisation below maps
        // that window onto 0..1 of the image.
        if (t.procedural && t.pixels) {
            proctex_render(t.procedural.get(), t.pixels.get(), t.width, t.height, float(lo[0]), float(hi[0]),
                           float(lo[1]), float(hi[1]));
            t.rendered = 1;
        }
        for (int i = 0; i < count; ++i)
            for (int k = 0; k < 2; ++k)
                uv[2 * std::size_t(i) + k] = (uv[2 * std::size_t(i) + k] - lo[k]) / range[k];
    }
    for (std::size_t i = 0; i < uv.size(); ++i)
        mesh->texCoords[i] = float(uv[i]);
}

// Closes the seam of a wrapped mapping: corners on the low side of a jump in u get a copy of their
// vertex with u + 1.
void close_seams(Mesh* mesh)
{
    const int count = mesh->renderVertexCount;
    std::vector<unsigned char> marked(std::size_t(count), 0);
    std::vector<int> touched;
    int* tris = mesh->triangles.data();
    const float* tc = mesh->texCoords.data();
    for (int t = 0; t < mesh->triangleCount; ++t) {
        bool any = false;
        for (int a = 0; a < 3; ++a)
            for (int b = a + 1; b < 3; ++b) {
                const int va = tris[3 * t + a], vb = tris[3 * t + b];
                const float ua = tc[2 * std::size_t(va)], ub = tc[2 * std::size_t(vb)];
                // A jump of more than half a turn means the triangle straddles the seam. With u =
                // 0.95 and 0.05, the 0.05 vertex is marked, and its copy at 1.05 lets the triangle
                // span 0.95..1.05.
                if (std::fabs(ua - ub) > 0.5f) {
                    marked[std::size_t(ua < ub ? va : vb)] = 1;
                    any = true;
                }
            }
        if (any)
            touched.push_back(t);
    }
    if (touched.empty())
        return;
    std::vector<int> copyOf(std::size_t(count), -1);
    std::vector<float>& store = mesh->RenderVertexStore();
    // Normals are only copied when there is one for every vertex.
    const bool normals = mesh->normals.size() >= std::size_t(count) * 3;
    int next = count;
    for (int v = 0; v < count; ++v)
        if (marked[std::size_t(v)])
            copyOf[std::size_t(v)] = next++;
    store.resize(std::size_t(next) * 3);
    if (normals)
        mesh->normals.resize(std::size_t(next) * 3);
    mesh->texCoords.resize(std::size_t(next) * 2);
    for (int v = 0; v < count; ++v) {
        const int c = copyOf[std::size_t(v)];
        if (c < 0)
            continue;
        for (int k = 0; k < 3; ++k) {
            store[3 * std::size_t(c) + k] = store[3 * std::size_t(v) + k];
            if (normals)
                mesh->normals[3 * std::size_t(c) + k] = mesh->normals[3 * std::size_t(v) + k];
        }
        mesh->texCoords[2 * std::size_t(c)] = mesh->texCoords[2 * std::size_t(v)] + 1.0f;
        mesh->texCoords[2 * std::size_t(c) + 1] = mesh->texCoords[2 * std::size_t(v) + 1];
    }
    // Only straddling triangles are redirected. In them, every corner whose vertex was marked (by
    // any triangle) takes the copy, while other triangles keep the originals at the unshifted u.
    for (int t : touched)
        for (int k = 0; k < 3; ++k) {
            const int c = copyOf[std::size_t(tris[3 * t + k])];
            if (c >= 0)
                tris[3 * t + k] = c;
        }
    mesh->renderVertexCount = next;
}

} // namespace

void mesh_compute_texcoords(Mesh* mesh)
{
    // Without a texture on the first material, texCoords is left as it was.
    if (mesh->materials.empty() || !mesh->materials[0].texture)
        return;
    Texture& t = *mesh->materials[0].texture;
    memory_assign_huge(mesh->texCoords, std::size_t(mesh->renderVertexCount) * 2, 0.0f);
    if (t.mapping == 0) {
        box_mapping(mesh, t);
        return;
    }
    projection_mapping(mesh, t);
    // Planar (3) and box (0) mappings do not wrap, so only these get their seams closed.
    if (t.mapping == 1 || t.mapping == 2)
        close_seams(mesh);
}

void mesh_apply_uv(Mesh* mesh, const std::vector<int>& corners, int coordCount, const float* coords)
{
    const int count = mesh->renderVertexCount;
    std::vector<float>& store = mesh->RenderVertexStore();
    const bool normals = mesh->normals.size() >= std::size_t(count) * 3;
    std::vector<int> uvOf(std::size_t(count), -1);
    CEdgeHash copies(16); // (vertex, coordinate index) -> copy
    int next = count;
    int* tris = mesh->triangles.data();
    // Corners beyond either the given list or the triangles are ignored.
    const std::size_t cornerCount = std::min(corners.size(), std::size_t(mesh->triangleCount) * 3);
    for (std::size_t i = 0; i < cornerCount; ++i) {
        const int v = tris[i];
        const int uv = corners[i];
        // A corner with an out-of-range coordinate index keeps its vertex unchanged.
        if (uv < 0 || uv >= coordCount)
            continue;
        if (v < count) {
            // The first corner to reach a vertex claims it for its coordinate, and later corners
            // with the same index share it. A vertex reached with indices 2, 5, 2, 5 keeps 2
            // itself, and both 5s share one copy found through copies.
            if (uvOf[std::size_t(v)] < 0)
                uvOf[std::size_t(v)] = uv;
            if (uvOf[std::size_t(v)] == uv)
                continue;
        }
        // The vertex carries another coordinate already: use (or make) its copy for this one.
        int& slot = copies.Slot(v, count + uv);
        // A new copy duplicates position and normal, and uvOf grows with it so that it stays
        // indexed by vertex.
        if (slot == CEdgeHash::NONE) {
            slot = next++;
            store.resize(std::size_t(next) * 3);
            for (int k = 0; k < 3; ++k)
                store[3 * std::size_t(slot) + k] = store[3 * std::size_t(v) + k];
            if (normals) {
                mesh->normals.resize(std::size_t(next) * 3);
                for (int k = 0; k < 3; ++k)
                    mesh->normals[3 * std::size_t(slot) + k] = mesh->normals[3 * std::size_t(v) + k];
            }
            uvOf.push_back(uv);
        }
        tris[i] = slot;
    }
    mesh->renderVertexCount = next;
    store.resize(std::size_t(next) * 3);
    if (normals)
        mesh->normals.resize(std::size_t(next) * 3);
    // Vertices that no valid corner reached get (0, 0).
    mesh->texCoords.assign(std::size_t(next) * 2, 0.0f);
    for (int v = 0; v < next; ++v) {
        const int uv = uvOf[std::size_t(v)];
        if (uv >= 0) {
            mesh->texCoords[2 * std::size_t(v)] = coords[2 * std::size_t(uv)];
            mesh->texCoords[2 * std::size_t(v) + 1] = coords[2 * std::size_t(uv) + 1];
        }
    }
}
