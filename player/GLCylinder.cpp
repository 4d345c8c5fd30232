#include "player/GLCylinder.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "core/geoms/GeomCylinder.h"

namespace {

constexpr int kSlices = 16;

} // namespace

int CGLCylinder::Build()
{
    return BuildPrimitive(0);
}

void CGLCylinder::CompileGeometry()
{
    const auto* cylinder = dynamic_cast<const CGeomCylinder*>(m_element);
    GLUquadric* q = cylinder ? gluNewQuadric() : nullptr;
    if (!q)
        return;
    const double r = cylinder->GetRadius(), l = cylinder->GetLength();
    glPushMatrix();
    glRotatef(90.0f, 1.0f, 0.0f, 0.0f);
    glTranslated(0.0, 0.0, -l * 0.5);
    gluCylinder(q, r, r, l, kSlices, 1);
    gluDisk(q, 0.0, r, kSlices, 1);
    glTranslated(0.0, 0.0, l);
    gluDisk(q, 0.0, r, kSlices, 1);
    glPopMatrix();
    gluDeleteQuadric(q);
}

bool CGLCylinder::GetGeometryKey(CGLResourceCache::GeometryKey& key) const
{
    const auto* cylinder = dynamic_cast<const CGeomCylinder*>(m_element);
    if (!cylinder)
        return false;
    key.shape = KIND_GEOM_CYLINDER;
    key.sizes = {cylinder->GetRadius(), cylinder->GetLength(), float(kSlices), 0.0f};
    return true;
}
