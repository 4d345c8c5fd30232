#pragma once

#include "core/SceneElement.h"

class CScene;
class CSolid;

// A particle system attached to a solid.
class CParticleSystem : public CSceneElement {
public:
    explicit CParticleSystem(CScene* scene);
    ~CParticleSystem() override;

    // The owner solid (not owned); the owner keeps the system in its list.
    void SetOwner(CSolid* owner) { m_owner = owner; }
    CSolid* GetOwner() const { return m_owner; }

protected:
    CScene* m_scene;            // not owned
    CSolid* m_owner = nullptr;  // not owned
};
