#include "player/GLSphere.h"

#include <GL/glu.h>

#include "core/geoms/GeomSphere.h"

namespace {

constexpr int kSlices = 16;
constexpr int kStacks = 16;

} // namespace

int CGLSphere::Build()
{
    return BuildPrimitive(0);
}

void CGLSphere::CompileGeometry()
{
    const auto* sphere = dynamic_cast<const CGeomSphere*>(m_element);
    GLUquadric* q = sphere ? gluNewQuadric() : nullptr;
    if (!q)
        return;
    // With texture coordinates GLU draws every stack as a quad strip, poles included. Without,
    // the poles are triangle fans between the strips, and Mesa's software GL_SELECT crashes
    // replaying such a display list: picking a sphere would end the process. Texturing stays off
    // unless a map's texture generation replaces the coordinates.
    gluQuadricTexture(q, GL_TRUE);
    gluSphere(q, sphere->GetRadius(), kSlices, kStacks);
    gluDeleteQuadric(q);
}

bool CGLSphere::GetGeometryKey(CGLResourceCache::GeometryKey& key) const
{
    const auto* sphere = dynamic_cast<const CGeomSphere*>(m_element);
    if (!sphere)
        return false;
    key.shape = KIND_GEOM_SPHERE;
    key.sizes = {sphere->GetRadius(), float(kSlices), float(kStacks), 0.0f};
    return true;
}
