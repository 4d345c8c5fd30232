#pragma once

#include <cstdint>

#include "math/Mesh.h"
#include "geometry/kernel/Curve.h"
#include "geometry/model/QemSurfaceRecord.h"
#include "geometry/model/QemWorkBudget.h"
#include "geometry/kernel/SurfaceGrid.h"

// The meshing of a model's surface chunks: curve records become kernel curves, the kernel's
// builders (Coons patch, sweep, two-rail sweep, extrusion) make a sample grid, and the grid becomes
// the render mesh of the surface's shape.
//
// Every curve sample, interpolation system and grid point with its triangles is charged to the
// file's work budget before it is made, so that a file of many small chunks that each ask for a
// large surface cannot add up to minutes of work or gigabytes of meshes: a request beyond what is
// left refuses the file (CQemWorkBudget::Charge throws).

// The curve of a record: CURV points as read, an NCUR B-spline or a SMOO curve sampled with the
// record's samples per span; another tag (or a SMOO of another kind) gives no points. False, with
// out empty, when the record has non-finite points. The closing rule is the caller's (it depends
// on the curve's place in the surface).
bool qem_curve_from_record(const QemCurveRecord& record, Curve& out, CQemWorkBudget& work);

// The render mesh of a shape from a sample grid: one vertex per grid point (the points serve as
// polygon points and render vertices), the grid's triangles, then normals and texture coordinates.
void qem_grid_to_mesh(const SurfaceGrid& grid, Mesh& shape);

// Turns a surface record into the render mesh of its shape, which already holds the surface's
// materials. Returns false when no vertices were made (curves that make no surface, a grid beyond
// the kernel's caps, non-finite points); the shape then stays without vertices and triangles.
bool qem_build_surface_mesh(const QemSurfaceRecord& record, Mesh& shape, CQemWorkBudget& work);
