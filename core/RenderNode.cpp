#include "core/RenderNode.h"

#include "core/Drawable.h"

CRenderNode::~CRenderNode() = default;

void CRenderNode::UpdateTransform() {}

void CRenderNode::DrawAttached() {}

void CRenderNode::SetElement(CSceneObject* element)
{
    m_element = element;
}

void CRenderNode::SetAttached(std::shared_ptr<CDrawable> drawable)
{
    m_attached = std::move(drawable);
}

void CRenderNode::SetSpin(float, float) {}

CObjectNode::~CObjectNode() = default;
