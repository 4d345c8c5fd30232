#include "geometry/mesh/MeshLibrary.h"

#include <algorithm>

#include "geometry/mesh/EdgeHash.h"
#include "geometry/mesh/MeshAdjacency.h"
#include "geometry/mesh/MeshSubdivide.h"
#include "geometry/kernel/NurbsSurface.h"
#include "geometry/model/QemLimits.h"

namespace {

void release_render_mesh(Mesh* mesh)
{
    mesh->triangleCount = 0;
    mesh->triangles.clear();
    mesh->renderVertexCount = 0;
    if (mesh->verticesShared) {
        // The polygon points may have grown by split vertices; the polygon keeps its own.
        mesh->points.resize(std::size_t(mesh->vertexCount) * 3);
        mesh->verticesShared = 0;
    }
    mesh->vertices.clear();
    mesh->normals.clear();
    mesh->texCoords.clear();
}

// Takes the samples of a freshly tessellated NURBS surface, when they are consistent.
void take_nurbs_samples(Mesh* mesh)
{
    const CNurbsSurface& s = *mesh->nurbs;
    const std::int64_t count = std::int64_t(s.m_samplesU) * s.m_samplesV;
    const std::int64_t tris = s.m_triangleCount;
    release_render_mesh(mesh);
    if (count <= 0 || count > QEM_MAX_NURBS_POINTS || tris < 0 || std::int64_t(s.m_points.size()) < 3 * count ||
        std::int64_t(s.m_normals.size()) < 3 * count || std::int64_t(s.m_indices.size()) < 3 * tris)
        return;
    for (std::int64_t i = 0; i < 3 * tris; ++i)
        if (s.m_indices[std::size_t(i)] < 0 || s.m_indices[std::size_t(i)] >= count)
            return;
    mesh->renderVertexCount = int(count);
    mesh->vertices.assign(s.m_points.begin(), s.m_points.begin() + 3 * count);
    mesh->normals.assign(s.m_normals.begin(), s.m_normals.begin() + 3 * count);
    mesh->triangleCount = int(tris);
    mesh->triangles.assign(s.m_indices.begin(), s.m_indices.begin() + 3 * tris);
}

// The faces a subdivision of the record at this level would make, roughly.
std::int64_t subdivided_faces(const Mesh* mesh, int level)
{
    const std::int64_t corners = std::max<std::int64_t>(1, mesh->faceListLength - mesh->faceCount);
    if (mesh->subdivisionType == 2 || mesh->subdivisionType == 8) {
        std::int64_t faces = corners;
        for (int i = 1; i < level && faces <= QEM_MAX_SUBDIVIDED_FACES; ++i)
            faces *= 4;
        return faces;
    }
    const std::int64_t n = 2 * std::int64_t(level);
    return corners * n * n;
}

// The level mesh_update refines the polygons to: the record's, lowered until the faces it would
// make stay under the cap.
int subdivision_level(const Mesh* mesh)
{
    int level = std::min(mesh->subdivisionLevel, QEM_MAX_SUBDIVISION_LEVEL);
    while (level > 0 && subdivided_faces(mesh, level) > QEM_MAX_SUBDIVIDED_FACES)
        --level;
    return level;
}

// Samples of one direction of a NURBS surface with n control points of degree p at s samples a
// knot span, at most: s in each of the n - p spans (an empty one makes at most a crease sample),
// half as many again in the one span whose samples move to hit the middle, and the final one.
std::int64_t nurbs_samples_bound(int samples, std::int64_t n, std::int64_t p)
{
    const std::int64_t s = std::max(samples, 2);
    return std::max<std::int64_t>(n - p, 1) * s + s / 2 + 1;
}

std::int64_t nurbs_points_bound(const CNurbsSurface& surface, int uSamples, int vSamples)
{
    return nurbs_samples_bound(uSamples, surface.m_countU, surface.m_degreeU) *
           nurbs_samples_bound(vSamples, surface.m_countV, surface.m_degreeV);
}

// The crossings the tessellator may compute for the record's own faces of five or more corners,
// or, when it is refined, for those the refinement may make (a patch's polygon of n corners and
// N - 1 samples an edge) or keep (a mesh that cannot be refined), charged a few a corner. A quad
// has one crossing at most, which costs the tessellator about a microsecond: quads are the bulk
// of large models, bounded by the file's size like its other faces, and go uncharged. The
// tessellator's sweep over such faces as well (mesh_face_sweep_work); a face that refinement makes
// of n corners is charged as one that is not convex (beyond QEM_MAX_TESSELLATED_CORNERS it is left
// out).
std::int64_t crossing_work(const Mesh& mesh, int level)
{
    std::int64_t pairs = 0, sweep = 0;
    const int* face = mesh.faces.data();
    const bool patches = mesh.subdivisionType != 2 && mesh.subdivisionType != 8;
    for (int f = 0; f < mesh.faceCount; ++f) {
        const int n = face[0];
        if (n >= 5 && level < 1) {
            pairs += mesh_face_crossing_bound(face, mesh.points.data());
            sweep += mesh_face_sweep_work(face, mesh.points.data());
        } else if (n >= 5) {
            const std::int64_t corners = n * (patches ? 2 * std::int64_t(level) : 1);
            pairs += QEM_REFINED_CROSSINGS_PER_CORNER * corners;
            sweep += mesh_sweep_work(std::min<std::int64_t>(corners, QEM_MAX_TESSELLATED_CORNERS));
        }
        face += n + 1;
    }
    return QEM_CROSSING_WORK * pairs + sweep;
}

void triangulate_polygons(Mesh* mesh, MeshTessellation* handed)
{
    mesh->verticesShared = 1;
    mesh->renderVertexCount = mesh->vertexCount;
    int count = 0;
    mesh->triangles =
        mesh_triangulate(mesh->faces.data(), mesh->faceCount, mesh->points.data(), &count, -1, handed);
    mesh->triangleCount = count;
}

} // namespace

bool mesh_limit_nurbs_samples(const CNurbsSurface& surface, int& uSamples, int& vSamples)
{
    uSamples = std::clamp(uSamples, 0, QEM_MAX_NURBS_SAMPLES);
    vSamples = std::clamp(vSamples, 0, QEM_MAX_NURBS_SAMPLES);
    while (nurbs_points_bound(surface, uSamples, vSamples) > QEM_MAX_NURBS_POINTS) {
        if (uSamples <= 2 && vSamples <= 2)
            return false;
        if (uSamples >= vSamples)
            uSamples = std::max(2, uSamples / 2);
        else
            vSamples = std::max(2, vSamples / 2);
    }
    return true;
}

void mesh_update(Mesh* mesh, MeshTessellation* handed)
{
    if (mesh->flags & MESH_NURBS) {
        int u = mesh->subdivisionLevel, v = mesh->subdivisionType;
        if (mesh->nurbs && mesh_limit_nurbs_samples(*mesh->nurbs, u, v) && mesh->nurbs->Tessellate(u, v))
            take_nurbs_samples(mesh);
    } else {
        release_render_mesh(mesh);
        const int level = subdivision_level(mesh);
        std::unique_ptr<Mesh> refined;
        if (level >= 1) {
            mesh_set_flag(mesh, MESH_FACES, true);
            if (mesh->edgeCount == 0 && mesh->faceCount > 0)
                mesh_build_edges(mesh);
            refined = mesh_subdivide(mesh, level);
        }
        if (refined) {
            mesh->vertices = std::move(refined->points);
            mesh->renderVertexCount = int(mesh->vertices.size() / 3);
            int count = 0;
            mesh->triangles = mesh_triangulate(refined->faces.data(), refined->faceCount, mesh->vertices.data(), &count,
                                               QEM_REFINED_CROSSINGS_PER_CORNER, handed);
            mesh->triangleCount = count;
        } else {
            triangulate_polygons(mesh, handed);
        }
        mesh_compute_normals(mesh);
    }
    if (!mesh->materials.empty()) {
        const Texture* t = mesh->materials[0].texture.get();
        if (t && t->kind != TEXTURE_MATERIAL && t->pixels)
            mesh_compute_texcoords(mesh);
    }
    mesh->built = 1;
}

std::int64_t mesh_build_work(const Mesh& mesh)
{
    if (mesh.built)
        return 0;
    if (mesh.flags & MESH_NURBS) {
        int u = mesh.subdivisionLevel, v = mesh.subdivisionType;
        if (!mesh.nurbs || !mesh_limit_nurbs_samples(*mesh.nurbs, u, v))
            return 0; // nothing is tessellated
        // Each sample a point, and two triangles to the cell it starts at most.
        return 3 * nurbs_points_bound(*mesh.nurbs, u, v);
    }
    const int level = subdivision_level(&mesh);
    return mesh_subdivision_work(mesh, level) + crossing_work(mesh, level);
}

void mesh_build_edges(Mesh* mesh)
{
    mesh->edges.clear();
    if (mesh->flags & MESH_POLYLINE) {
        const int n = mesh->vertexCount;
        const int last = (mesh->flags & MESH_OPEN) ? n - 1 : n;
        for (int i = 0; i < last; ++i) {
            mesh->edges.push_back(i);
            mesh->edges.push_back((i + 1) % n);
        }
    } else {
        CEdgeHash seen(std::size_t(std::max(0, mesh->faceListLength)));
        const int* face = mesh->faces.data();
        for (int f = 0; f < mesh->faceCount; ++f) {
            const int n = face[0];
            for (int c = 0; c < n; ++c) {
                const int a = face[1 + c];
                const int b = face[1 + (c + 1) % n];
                if (a == b)
                    continue;
                int& slot = seen.Slot(a, b);
                if (slot != CEdgeHash::NONE)
                    continue;
                slot = int(mesh->edges.size() / 2);
                mesh->edges.push_back(a);
                mesh->edges.push_back(b);
            }
            face += n + 1;
        }
    }
    mesh->edgeCount = int(mesh->edges.size() / 2);
}

std::unique_ptr<Mesh> mesh_new(std::uint32_t bits, const Mesh* templateMesh)
{
    auto mesh = std::make_unique<Mesh>();
    mesh->flags = MESH_CREATED | (templateMesh ? templateMesh->flags : 0);
    mesh_set_flag(mesh.get(), bits, true);
    return mesh;
}

void mesh_set_flag(Mesh* mesh, std::uint32_t bit, bool on)
{
    if (on)
        mesh->flags |= bit;
    else
        mesh->flags &= ~bit;
    if (!(mesh->flags & MESH_REPRESENTATION))
        mesh->flags |= MESH_FACES;
    else if ((mesh->flags & MESH_FACES) && (mesh->flags & (MESH_REPRESENTATION & ~MESH_FACES)))
        mesh->flags &= ~MESH_FACES;
}

void mesh_free(Mesh* mesh)
{
    release_render_mesh(mesh);
    mesh->triangleMaterials.clear();
    mesh->points.clear();
    mesh->edges.clear();
    mesh->faces.clear();
    mesh->edgeFlags.clear();
    mesh->edgePatchOptions.clear();
    mesh->adjacency.reset();
    mesh->nurbs.reset();
    mesh->materials.clear();
    mesh->materialCount = 0;
    mesh->vertexCount = mesh->edgeCount = mesh->faceCount = mesh->faceListLength = 0;
    mesh->built = 0;
    mesh->flags = 0;
}
