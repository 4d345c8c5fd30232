#pragma once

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
    // Null asks for a rebuild: the renderer makes a new drawable on the next frame.
    virtual void SetAttached(CDrawable* drawable);
    // The examiner rotation of the current step; only the camera node uses it.
    virtual void SetSpin(float angleX, float angleY);

    // 0 marks a drawable shared with another node: this node then does not delete it.
    void SetOwnsAttached(bool owns) { m_ownsAttached = owns ? 1 : 0; }
    CDrawable* GetAttached() const { return m_attached; }
    CSceneObject* GetElement() const { return m_element; }

protected:
    CSceneObject* m_element = nullptr; // not owned
    unsigned char m_ownsAttached = 1;
    CDrawable* m_attached = nullptr; // owned when m_ownsAttached is 1
};

// The base of the renderer's solid node.
class CObjectNode : public CRenderNode {
public:
    ~CObjectNode() override;
};
