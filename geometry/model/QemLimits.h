#pragma once

#include <cstdint>

// Caps on the values of a model file that multiply work or memory. A file that asks for more is
// either clamped (sample counts, levels) or refused as malformed (image sizes).

// Decompressed file size; CQEMReader::SetMaxFileSize changes it for the process.
constexpr std::int64_t QEM_DEFAULT_MAX_FILE_SIZE = std::int64_t(256) << 20;

// Declared image sizes (BGIM, TXBU, MAPP, MATL): each side and the whole buffer.
constexpr int QEM_MAX_IMAGE_SIDE = 16384;
constexpr std::int64_t QEM_MAX_IMAGE_BYTES = std::int64_t(64) << 20;
// A JPEG's own size, embedded or from a file: decoding time grows with it.
constexpr std::int64_t QEM_MAX_JPEG_PIXELS = std::int64_t(32) << 20;

// Polygon subdivision: the level, and the faces a subdivided shape may reach (the level is lowered
// until the estimate fits).
constexpr int QEM_MAX_SUBDIVISION_LEVEL = 5;
constexpr std::int64_t QEM_MAX_SUBDIVIDED_FACES = std::int64_t(1) << 20;

// NURBS surfaces: the samples per knot span and the tessellated points in all (the degree is the
// kernel's NURBS_MAX_DEGREE).
constexpr int QEM_MAX_NURBS_SAMPLES = 256;
constexpr std::int64_t QEM_MAX_NURBS_POINTS = std::int64_t(1) << 20;

// Curves of surface chunks: samples per span, and sampled points of one curve in all.
constexpr int QEM_MAX_CURVE_SAMPLES = 256;
constexpr std::int64_t QEM_MAX_CURVE_POINTS = std::int64_t(1) << 20;
// Sample grids that the surface builders may make (rows x columns).
constexpr std::int64_t QEM_MAX_GRID_POINTS = std::int64_t(1) << 20;

// The work budget of one file: what its generators may make in all, counted in points and
// triangles (NURBS tessellations, subdivisions, the surface chunks' curve samples, interpolation
// systems and grids), pixels of procedural images and the tessellator's crossings. The caps above
// bound one shape; this bounds a file of many, about one shape at those caps. Each generator is
// charged an upper bound of its work before it runs, while the file is read even for shapes built
// later; a file that asks for more is refused. Set from the cost of a unit (docs/model-files.md):
// at most about 0.3 microseconds and 55 bytes, so a file within it builds in about a second and a
// quarter of a gigabyte.
constexpr std::int64_t QEM_MAX_MODEL_WORK = std::int64_t(4) << 20;

// What a file's own data make: the points and triangles of its shapes (GEOM polygons, their faces
// triangulated, whatever level they ask to be refined to; ITRS meshes), built and drawn like
// generated ones, at a few tenths of a microsecond and some 50 bytes each to build and, in a
// software renderer, 80 ns each a frame to draw; and its records (shapes, groups, materials,
// animation commands), charged as that many points. A file of 15,000,000 equal triangles is 466 KB
// of gzip. Charged from each chunk's counts before its arrays are read (the exact triangles of a
// face list once it is read: faces of fewer than three corners make none, and lower nothing); a
// file whose data make more is refused.
constexpr std::int64_t QEM_MAX_MODEL_OWN_GEOMETRY = std::int64_t(8) << 20;
// A shape or a group: a record of a few hundred bytes with its lists, drawn as one record at
// least by every instance that shows it.
constexpr std::int64_t QEM_RECORD_WORK = 8;
// A material: about 60 bytes.
constexpr std::int64_t QEM_MATERIAL_WORK = 1;
// An animation command: a record of its own (70 to 100 bytes with its place in the list), which
// every frame of every drawn instance of the model walks.
constexpr std::int64_t QEM_COMMAND_WORK = 2;

// Tessellating a face: the tessellator computes every crossing of its edges (and then, given no
// way to make vertices, gives no triangles), each costing it about as much as QEM_CROSSING_WORK
// generated points. Each pair of edges of a face of five or more corners that may cross
// (mesh_face_crossing_bound) is charged that much to the work budget; a quad, one crossing at
// most, goes uncharged.
constexpr std::int64_t QEM_CROSSING_WORK = 32;
// Faces that refinement makes (a patch's polygon of a face's corners and edge samples, or the
// faces of a mesh no scheme can refine) are charged this many such pairs a corner in advance; a
// refined face whose edges may cross more often is left out.
constexpr std::int64_t QEM_REFINED_CROSSINGS_PER_CORNER = 4;
// The tessellator's sweep over a face that is not convex: each diagonal it adds to split the face
// walks every edge of one of the two parts, so a face of n corners with many reflex corners (a
// comb, a zigzag) costs it up to about n^2 steps of a few nanoseconds, whatever its crossings.
// Such a face of five or more corners is charged n^2 / QEM_SWEEP_STEPS_PER_UNIT units; a convex
// one is split into a fan instead, at no cost beyond its own triangles. A face that is not convex
// and has more than QEM_MAX_TESSELLATED_CORNERS corners is left out: past the caches the steps
// cost several times as much, and one such face would take the work of a whole file.
constexpr std::int64_t QEM_SWEEP_STEPS_PER_UNIT = 32;
constexpr int QEM_MAX_TESSELLATED_CORNERS = 4096;

// Procedural textures: the image side and the turbulence octaves.
constexpr int QEM_MAX_TEXTURE_RESOLUTION = 2048;
constexpr float QEM_MAX_OCTAVES = 16.0f;
