#pragma once

#include <memory>

#include "core/SceneElement.h"

class CPhysSurface;
class CSolid;

// A collision volume: what shape a solid has for the physics kit, independently of what is drawn.
class CVol : public CSceneElement {
public:
    CVol();
    ~CVol() override;

    // Builds the kit surface for the owner; the base builds none.
    virtual void BuildKitShape(CSolid* owner);

    const std::shared_ptr<CPhysSurface>& GetKitSurface() const { return m_kitSurface; }
    void SetOwner(CSolid* owner) { m_owner = owner; }
    CSolid* GetOwner() const { return m_owner; }

protected:
    std::shared_ptr<CPhysSurface> m_kitSurface;
    CSolid* m_owner = nullptr; // not owned
};
