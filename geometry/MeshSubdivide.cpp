#include "geometry/MeshLibrary.h"

std::unique_ptr<Mesh> mesh_subdivide(Mesh*, int)
{
    // Refinement (Catmull-Clark, Loop, curved patches) comes with the subdivision module; until
    // then a shape that asks for it is drawn from its own polygons.
    return nullptr;
}
