/*
 * Derives normals of shape records and, for each vertex, the faces that use it. Face entries are
 * read from the faces array as a count followed by that many indices, advancing by count + 1.
 * mesh_normal sums mesh_face_normal over them, and mesh_vertex_faces walks them twice: first to
 * size each vertex's entry, then to fill it.
 */
#include "math/Mesh.h"

#include <cmath>

#include "math/Vec3.h"

namespace {

bool below(double q)
{
    return std::fabs(q) < VEC3_TOLERANCE;
}

} // namespace

Point* mesh_face_normal(Point* out, const Mesh* mesh, const int* face)
{
    const Point* pts = mesh->PolygonPoints();
    Point sum;
    vec3_newell_sum(&sum, pts, face);
    // A degenerate face falls through; the fallback keeps the tiny sum only along axes where the
    // first two corners differ.
    if (!below(sum.x) || !below(sum.y) || !below(sum.z)) {
        vec3_normalized(out, &sum);
        return out;
    }
    if (face[0] < 2) {
        // No two corners to compare: nothing can be said about any axis.
        out->Set(VEC3_UNDEFINED, VEC3_UNDEFINED, VEC3_UNDEFINED);
        return out;
    }
    const Point& a = pts[face[1]];
    const Point& b = pts[face[2]];
    out->Set(below(b.x - a.x) ? VEC3_UNDEFINED : sum.x,
             below(b.y - a.y) ? VEC3_UNDEFINED : sum.y,
             below(b.z - a.z) ? VEC3_UNDEFINED : sum.z);
    return out;
}

Point* mesh_normal(Point* out, const Mesh* mesh)
{
    Point sum;
    if (mesh->flags & MESH_POLYLINE) {
        Point n;
        vec3_polygon_normal(&n, mesh->PolygonPoints(), mesh->vertexCount);
        // An undetermined polyline normal adds nothing, leaving sum zero, which vec3_normalize
        // returns unchanged.
        if (n.x != VEC3_UNDEFINED && n.y != VEC3_UNDEFINED && n.z != VEC3_UNDEFINED)
            vec3_add_to(&sum, &n);
    } else if (mesh->flags & MESH_FACES) {
        const int* face = mesh->faces.data();
        for (int f = 0; f < mesh->faceCount; ++f) {
            Point n;
            mesh_face_normal(&n, mesh, face);
            vec3_add_to(&sum, &n);
            face += face[0] + 1;
        }
    }
    vec3_normalize(&sum);
    *out = sum;
    return out;
}

MeshVertexFaces mesh_vertex_faces(const Mesh* mesh)
{
    MeshVertexFaces result;
    const int n = mesh->vertexCount;
    result.start.assign(std::size_t(n) + 1, 0);
    // Room for each vertex: its count plus one slot per corner that names it.
    std::vector<int> refs(std::size_t(n), 0);
    const int* face = mesh->faces.data();
    for (int f = 0; f < mesh->faceCount; ++f) {
        for (int c = 1; c <= face[0]; ++c)
            ++refs[std::size_t(face[c])];
        face += face[0] + 1;
    }
    int offset = 0;
    for (int v = 0; v < n; ++v) {
        result.start[std::size_t(v)] = offset;
        // A vertex named by three corners takes 4 ints: its count plus three face slots.
        offset += 1 + refs[std::size_t(v)];
    }
    result.start[std::size_t(n)] = offset;
    result.block.assign(std::size_t(offset), 0);

    face = mesh->faces.data();
    for (int f = 0; f < mesh->faceCount; ++f) {
        for (int c = 1; c <= face[0]; ++c) {
            int* entry = result.block.data() + result.start[std::size_t(face[c])];
            // Faces arrive in ascending order, so checking the last recorded face skips a face
            // that names the vertex twice and keeps the list sorted; the skipped corner leaves an
            // unused slot.
            if (entry[0] == 0 || entry[entry[0]] != f) {
                ++entry[0];
                entry[entry[0]] = f;
            }
        }
        face += face[0] + 1;
    }
    return result;
}
