#pragma once

#include "core/SceneElement.h"

class CScene;

// Base of every force. Except for the wind, a force configures the physics kit when it is applied.
class CForce : public CSceneElement {
public:
    explicit CForce(CScene* scene);
    ~CForce() override;

    virtual void Apply();
    CScene* GetScene() const { return m_scene; }

protected:
    CScene* m_scene; // not owned
};
