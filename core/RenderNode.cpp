#include "core/RenderNode.h"

#include "core/Drawable.h"

CRenderNode::~CRenderNode()
{
    if (m_attached && m_ownsAttached)
        delete m_attached;
}

void CRenderNode::UpdateTransform() {}

void CRenderNode::DrawAttached() {}

void CRenderNode::SetElement(CSceneObject* element)
{
    m_element = element;
}

void CRenderNode::SetAttached(CDrawable* drawable)
{
    // A replaced drawable that this node owns would otherwise be lost.
    if (m_attached && m_attached != drawable && m_ownsAttached)
        delete m_attached;
    m_attached = drawable;
}

void CRenderNode::SetSpin(float, float) {}

CObjectNode::~CObjectNode() = default;
