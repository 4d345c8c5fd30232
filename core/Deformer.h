#pragma once

#include "core/SceneElement.h"

class CScene;
class CSolid;

// Base of the mesh deformers of a solid.
class CDeformer : public CSceneElement {
public:
    explicit CDeformer(CScene* scene);
    ~CDeformer() override;

    void SetOwner(CSolid* owner) { m_owner = owner; }
    CSolid* GetOwner() const { return m_owner; }

protected:
    CScene* m_scene;           // not owned
    CSolid* m_owner = nullptr; // not owned
};
