#include "geometry/NurbsSurface.h"

CNurbsSurface::CNurbsSurface() = default;

CNurbsSurface::~CNurbsSurface() = default;

int CNurbsSurface::Tessellate(int, int)
{
    // Evaluation comes with the surface kernel; until then the surface yields no triangles.
    return 0;
}
