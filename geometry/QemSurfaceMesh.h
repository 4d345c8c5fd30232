#pragma once

#include "core/math/Mesh.h"
#include "geometry/QemSurfaceRecord.h"

// Turns a surface record (a Coons patch, a sweep or an extrusion with its curves) into the render
// mesh of its shape, which already holds the surface's materials. Returns false when no mesh was
// made; the shape then stays without vertices and triangles.
bool qem_build_surface_mesh(const QemSurfaceRecord& record, Mesh& shape);
