#include "player/GLSphere.h"

#include <GL/glu.h>

#include "core/GeomSphere.h"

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
    gluSphere(q, sphere->GetRadius(), 16, 16);
    gluDeleteQuadric(q);
}
