#include "player/GLCone.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "core/GeomCone.h"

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
    gluCylinder(q, r, 0.0, l, 16, 1);
    gluDisk(q, 0.0, r, 16, 1);
    glPopMatrix();
    gluDeleteQuadric(q);
}
