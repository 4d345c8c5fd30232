#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "math/Mesh.h"

// The three refinement schemes behind mesh_subdivide (declared with the mesh library). Each
// returns a new polygon record (points, edges, faces) that the caller releases, or null when the
// input cannot be read as a polygon mesh (indices outside the points). A mesh that is not
// manifold comes back as an unrefined copy.

// Catmull-Clark refinement applied `level` times (subdivision type 2).
std::unique_ptr<Mesh> mesh_subdivide_faces(Mesh* mesh, int level);

// Loop refinement applied `level` times (subdivision type 8); crease edges (edge flag 0x20) keep
// their curves sharp. Only meshes of triangles are refined: any other face leaves an unrefined copy.
std::unique_ptr<Mesh> mesh_subdivide_edges(Mesh* mesh, int level);

// One pass of curved patches (every other type) with N = the record's subdivision level samples
// an edge: cubic Bezier edge curves, triangular Bezier nets, Coons quads and single polygons for
// larger faces. Every edge is curved with both end tangents taken from its neighbourhood, as for
// every record read from a model file (they carry no per-edge options).
std::unique_ptr<Mesh> mesh_subdivide_patches(Mesh* mesh);

// An upper bound of the points and triangles that refining the record `level` times by its
// subdivision type (as mesh_subdivide does) and triangulating the result make, from the record's
// counts alone: its edges, not listed before the first refinement, are taken as many as its
// corners. 0 for a level below 1.
std::int64_t mesh_subdivision_work(const Mesh& mesh, int level);

// Crease flag of the per-edge flags.
constexpr unsigned char MESH_EDGE_CREASE = 0x20;

// The cubic Bernstein weights B_j(i / n), j = 0..3, for i = 1..n - 1 (four doubles a row).
std::vector<double> mesh_bernstein_table(int n);
