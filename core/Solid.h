#pragma once

#include <string>

#include "core/SceneObject.h"

class CScene;

// A rigid body with geometry, collision volume, mass, pose and velocities.
class CSolid : public CSceneObject {
public:
    CSolid(const char* name, CScene* scene);
    ~CSolid() override;

    void GetTransform(Matrix4& out) override;

    CScene* GetScene() const { return m_scene; }

protected:
    CScene* m_scene = nullptr; // not owned
};
