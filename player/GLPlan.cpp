/*
 * Draws a plan as one quad through the primitive build: a record for 2 triangles, whose geometry
 * list plans of equal length and width share by key.
 */
#include "player/GLPlan.h"

#include <GL/gl.h>

#include "core/geoms/GeomPlan.h"

int CGLPlan::Build()
{
    return BuildPrimitive(2);
}

void CGLPlan::CompileGeometry()
{
    const auto* plan = dynamic_cast<const CGeomPlan*>(m_element);
    if (!plan)
        return;
    // Half sizes centre the quad on the origin: length 4 and width 2 give corners at x = ±2, z =
    // ±1.
    const float l = plan->GetLength() * 0.5f, w = plan->GetWidth() * 0.5f;
    glBegin(GL_QUADS);
    glNormal3f(0, 1, 0);
    glVertex3f(-l, 0, w);
    glVertex3f(l, 0, w);
    glVertex3f(l, 0, -w);
    glVertex3f(-l, 0, -w);
    glEnd();
}

bool CGLPlan::GetGeometryKey(CGLResourceCache::GeometryKey& key) const
{
    const auto* plan = dynamic_cast<const CGeomPlan*>(m_element);
    if (!plan)
        return false;
    key.shape = KIND_GEOM_PLAN;
    key.sizes = {plan->GetLength(), plan->GetWidth(), 0.0f, 0.0f};
    return true;
}
