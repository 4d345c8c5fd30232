#include "player/GLCone.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "core/geoms/GeomCone.h"

namespace {

constexpr int kSlices = 16;

} // namespace

int CGLCone::Build()
{
    return BuildPrimitive(0);
}

void CGLCone::CompileGeometry()
{
    const auto* cone = dynamic_cast<const CGeomCone*>(m_element);
    GLUquadric* q = cone ? gluNewQuadric() : nullptr;
    if (!q)
        return;
    const double r = cone->GetRadius(), l = cone->GetLength();
    glPushMatrix();
    glRotatef(-90.0f, 1.0f, 0.0f, 0.0f);
    glTranslated(0.0, 0.0, -l * 0.5);
    gluCylinder(q, r, 0.0, l, kSlices, 1);
    gluDisk(q, 0.0, r, kSlices, 1);
    glPopMatrix();
    gluDeleteQuadric(q);
}

bool CGLCone::GetGeometryKey(CGLResourceCache::GeometryKey& key) const
{
    const auto* cone = dynamic_cast<const CGeomCone*>(m_element);
    if (!cone)
        return false;
    key.shape = KIND_GEOM_CONE;
    key.sizes = {cone->GetRadius(), cone->GetLength(), float(kSlices), 0.0f};
    return true;
}
