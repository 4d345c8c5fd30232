#include "player/GLCylinder.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "core/GeomCylinder.h"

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
    gluCylinder(q, r, r, l, 16, 1);
    gluDisk(q, 0.0, r, 16, 1);
    glTranslated(0.0, 0.0, l);
    gluDisk(q, 0.0, r, 16, 1);
    glPopMatrix();
    gluDeleteQuadric(q);
}
