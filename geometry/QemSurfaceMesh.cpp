#include "geometry/QemSurfaceMesh.h"

bool qem_build_surface_mesh(const QemSurfaceRecord&, Mesh&)
{
    // The curve and surface builders come with the geometry kernel; until then a surface shape
    // has no render mesh.
    return false;
}
