#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "math/Mesh.h"

class CNurbsSurface;

// The mesh library: lazy building of a shape's render mesh (triangles, normals with crease
// splitting, texture coordinates), edge lists and adjacency tables, record creation and release.

// What a triangulation handed the tessellator in faces of five or more corners (quads go
// uncharged), for checks against what was charged for it: the faces, the sum of their
// mesh_face_crossing_bound and of their mesh_face_sweep_work.
struct MeshTessellation {
    std::int64_t faces = 0;
    std::int64_t crossingPairs = 0;
    std::int64_t sweepWork = 0;
};

// Builds the render mesh of a NURBS surface or of the polygon faces (subdivided when asked) and
// sets the built flag. `handed`, when given, adds up what the triangulation gave the tessellator.
void mesh_update(Mesh* mesh, MeshTessellation* handed = nullptr);

// An upper bound of what mesh_update generates for the record, in points and triangles: a NURBS
// tessellation or a subdivision; and of the tessellator's work on faces of five or more corners,
// each crossing weighed as QEM_CROSSING_WORK points and its sweep as mesh_face_sweep_work: for
// polygons that are only triangulated (which make nothing beyond their own points and faces) the
// mesh_face_crossing_bound and mesh_face_sweep_work of their faces, for a subdivision
// QEM_REFINED_CROSSINGS_PER_CORNER a corner of every such face it may keep or make and the sweep
// of such a face, convex or not. 0 for a record built already.
std::int64_t mesh_build_work(const Mesh& mesh);

// Clamps the two sample counts of a NURBS surface (per knot span, in u and v) so that its
// tessellation stays within QEM_MAX_NURBS_POINTS; false when even the smallest counts exceed it.
bool mesh_limit_nurbs_samples(const CNurbsSurface& surface, int& uSamples, int& vSamples);

// Triangle vertex indices of a face list (count n, then n indices a face); triangles pass
// straight through, convex faces of five or more corners are split into a fan, other faces of
// four or more corners go through the GLU tessellator, but for those of more than
// QEM_MAX_TESSELLATED_CORNERS, which are left out. Indices must lie within the points. With
// crossingsPerCorner 0 or more, a face whose mesh_face_crossing_bound passes that many a corner
// is left out (QEM_REFINED_CROSSINGS_PER_CORNER). `handed`, when given, adds up what the
// tessellator was given.
std::vector<int> mesh_triangulate(const int* faces, int faceCount, const float* points, int* triangleCount,
                                  std::int64_t crossingsPerCorner = -1, MeshTessellation* handed = nullptr);

// What the tessellator's sweep over one face (n, then n vertex indices) may cost, in units of
// work: n^2 / QEM_SWEEP_STEPS_PER_UNIT for a face of five or more corners that is not convex in
// the plane the tessellator projects it into; 0 for others (and for faces that are fanned
// instead: non-finite or huge coordinates).
std::int64_t mesh_face_sweep_work(const int* face, const float* points);
// The same for a face of n corners whatever its shape, as for faces a refinement makes.
std::int64_t mesh_sweep_work(std::int64_t corners);

// What tessellating one face (n, then n vertex indices) may cost beyond its own corners: the
// pairs of its edges, other than neighbours, whose boxes overlap in the plane the tessellator
// projects the face into, a bound of the crossings it computes. 0 for triangles and for faces
// that are fanned instead (non-finite or huge coordinates).
std::int64_t mesh_face_crossing_bound(const int* face, const float* points);

// Removes triangles with two equal corners (each replaced by the last triangle); the per-triangle
// materials move with their triangles. triangleOrigin, when given, receives for every remaining
// triangle its index before the removal; cornerData, when given (3 values a triangle), moves with
// the triangles' corners.
void mesh_remove_degenerate(Mesh* mesh, std::vector<int>* triangleOrigin, std::vector<int>* cornerData = nullptr);

// Per-vertex normals of the render mesh; vertices are split along creases sharper than the crease
// angle, and triangles facing against their neighbours are turned round. Degenerate triangles are
// removed first (see mesh_remove_degenerate); cornerData follows the corners through both.
void mesh_compute_normals(Mesh* mesh, std::vector<int>* triangleOrigin = nullptr,
                          std::vector<int>* cornerData = nullptr);

// Texture coordinates of the render mesh from material 0's texture (a procedural image is rendered
// on the way).
void mesh_compute_texcoords(Mesh* mesh);

// Texture coordinates of a triangle mesh from per-corner coordinate indices: corners holds three
// indices per triangle, each below coordCount; coords holds 2 floats per coordinate. Vertices used
// with several coordinates are split.
void mesh_apply_uv(Mesh* mesh, const std::vector<int>& corners, int coordCount, const float* coords);

// The edge list of the faces (or of a polyline), in order of first appearance. Shapes read from a
// file get theirs when subdivision or mesh_adjacency first needs it.
void mesh_build_edges(Mesh* mesh);

// A new record with the representation bits, the created flag and, with a template, its flags.
std::unique_ptr<Mesh> mesh_new(std::uint32_t bits, const Mesh* templateMesh);
// Sets or clears a flag bit, keeping exactly one representation bit.
void mesh_set_flag(Mesh* mesh, std::uint32_t bit, bool on);
// Releases every array and part of the record and clears its flags.
void mesh_free(Mesh* mesh);

// Builds the adjacency tables asked for (MeshAdjacency bits) and returns them.
MeshAdjacency* mesh_adjacency(Mesh* mesh, int bits);

// Refines the polygon record `level` times by its subdivision type (2 Catmull-Clark, 8 Loop, other
// types one pass of curved patches with 2 x level samples an edge; MeshSubdivide.h). A mesh that
// cannot be refined comes back as an unrefined copy; null when its faces cannot be read.
std::unique_ptr<Mesh> mesh_subdivide(Mesh* mesh, int level);
