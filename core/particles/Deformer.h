#pragma once

#include <string>

#include "core/SceneElement.h"
#include "math/Point.h"

class CScene;
class CSolid;

// Base of the deformers of a solid: each frame the geometry drawables pass the render vertices
// of the solid's geometry through every deformer before they are drawn.
class CDeformer : public CSceneElement {
public:
    explicit CDeformer(CScene* scene);
    // Takes the deformer out of its owner's list (the owner clears the link when it deletes it).
    ~CDeformer() override;

    // "state": "1" when on, "0" otherwise.
    std::string GetAttribute(const std::string& name) override;
    // Writes the n source vertices, changed, to the destination (the two do not overlap).
    // Returns 1.
    virtual int Deform(int n, const Point* source, Point* destination) = 0;
    // 1 on, 0 off.
    virtual int GetState() const { return m_deformerState; }
    virtual void SetState(int flag) { m_deformerState = flag ? 1 : 0; }

    void SetOwner(CSolid* owner) { m_ownerSolid = owner; }
    CSolid* GetOwner() const { return m_ownerSolid; }
    CScene* GetScene() const { return m_scene; }

protected:
    unsigned char m_deformerState = 1;
    CSolid* m_ownerSolid = nullptr; // not owned
    CScene* m_scene;                // not owned
};
