#include "player/GLCube.h"

#include <GL/gl.h>

#include "core/geoms/GeomCube.h"

int CGLCube::Build()
{
    return BuildPrimitive(12);
}

void CGLCube::GetExtents(Point& min, Point& max) const
{
    const auto* cube = dynamic_cast<const CGeomCube*>(m_element);
    const float h = cube ? cube->GetLength() * 0.5f : 0.0f;
    min.Set(-h, -h, -h);
    max.Set(h, h, h);
}

void CGLCube::CompileGeometry()
{
    Point lo, hi;
    GetExtents(lo, hi);
    const float x0 = lo.x, y0 = lo.y, z0 = lo.z, x1 = hi.x, y1 = hi.y, z1 = hi.z;
    // Counter-clockwise seen from outside, so that two-sided lighting lights the outer side.
    glBegin(GL_QUADS);
    glNormal3f(0, 0, -1);
    glVertex3f(x0, y0, z0);
    glVertex3f(x0, y1, z0);
    glVertex3f(x1, y1, z0);
    glVertex3f(x1, y0, z0);
    glNormal3f(0, 0, 1);
    glVertex3f(x0, y0, z1);
    glVertex3f(x1, y0, z1);
    glVertex3f(x1, y1, z1);
    glVertex3f(x0, y1, z1);
    glNormal3f(0, 1, 0);
    glVertex3f(x0, y1, z0);
    glVertex3f(x0, y1, z1);
    glVertex3f(x1, y1, z1);
    glVertex3f(x1, y1, z0);
    glNormal3f(0, -1, 0);
    glVertex3f(x0, y0, z0);
    glVertex3f(x1, y0, z0);
    glVertex3f(x1, y0, z1);
    glVertex3f(x0, y0, z1);
    glNormal3f(1, 0, 0);
    glVertex3f(x1, y0, z0);
    glVertex3f(x1, y1, z0);
    glVertex3f(x1, y1, z1);
    glVertex3f(x1, y0, z1);
    glNormal3f(-1, 0, 0);
    glVertex3f(x0, y0, z0);
    glVertex3f(x0, y0, z1);
    glVertex3f(x0, y1, z1);
    glVertex3f(x0, y1, z0);
    glEnd();
}

bool CGLCube::GetGeometryKey(CGLResourceCache::GeometryKey& key) const
{
    if (!m_element)
        return false;
    // Cubes and blocks of equal extents draw the same quads.
    Point lo, hi;
    GetExtents(lo, hi);
    key.shape = KIND_GEOM_CUBE;
    key.sizes = {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z, 0.0f};
    return true;
}
