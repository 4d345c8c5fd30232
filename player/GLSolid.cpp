#include "player/GLSolid.h"

#include <GL/gl.h>

#include "core/Drawable.h"
#include "core/solids/Solid.h"
#include "math/Matrix4.h"

CGLSolid::~CGLSolid() = default;

void CGLSolid::SetElement(CSceneObject* element)
{
    CObjectNode::SetElement(element);
    m_solid = dynamic_cast<CSolid*>(element);
}

void CGLSolid::UpdateTransform()
{
    if (!m_element)
        return;
    Matrix4 transform;
    for (int i = 0; i < 16; ++i)
        transform.m[i] = m_matrix[i];
    m_element->GetTransform(transform);
    for (int i = 0; i < 16; ++i)
        m_matrix[i] = transform.m[i];
}

void CGLSolid::Update()
{
    if (m_solid && !m_solid->IsFixed())
        UpdateTransform();
}

void CGLSolid::SetAttached(std::shared_ptr<CDrawable> drawable)
{
    CObjectNode::SetAttached(std::move(drawable));
    if (m_element)
        UpdateTransform();
}

void CGLSolid::DrawAttached()
{
    if (!m_attached)
        return;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glMultMatrixf(m_matrix);
    m_attached->Draw();
    glPopMatrix();
}
