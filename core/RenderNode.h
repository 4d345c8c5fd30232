#pragma once

#include <memory>

#include "core/SceneElement.h"

class CDrawable;
class CSceneObject;

// The renderer's object attached to a solid, a camera or a light: its transform and the
// geometry drawable drawn at it.
class CRenderNode : public CSceneElement {
public:
    CRenderNode() = default;
    ~CRenderNode() override;

    virtual void UpdateTransform();
    virtual void DrawAttached();
    virtual void SetElement(CSceneObject* element);
    virtual void Update() = 0;
    // The drawable drawn at this node. Nodes of geometry references share the drawable of their
    // target's node: it lives as long as the last node that holds it, so neither deletes it under
    // the other. Null asks for a rebuild: the renderer makes a new drawable on the next frame.
    virtual void SetAttached(std::shared_ptr<CDrawable> drawable);
    // The examiner rotation of the current step; only the camera node uses it.
    virtual void SetSpin(float angleX, float angleY);

    CDrawable* GetAttached() const { return m_attached.get(); }
    // For another node that shares the drawable.
    const std::shared_ptr<CDrawable>& ShareAttached() const { return m_attached; }
    CSceneObject* GetElement() const { return m_element; }

protected:
    CSceneObject* m_element = nullptr; // not owned
    std::shared_ptr<CDrawable> m_attached;
};

// The base of the renderer's solid node.
class CObjectNode : public CRenderNode {
public:
    ~CObjectNode() override;
};
