#pragma once

#include "core/forces/Force.h"

class CSolid;

// A force that acts on one solid.
class CSolidForce : public CForce {
public:
    explicit CSolidForce(CScene* scene);
    ~CSolidForce() override;

    virtual void SetSolid(CSolid* solid) { m_solid = solid; }
    CSolid* GetSolid() const { return m_solid; }

protected:
    CSolid* m_solid = nullptr; // not owned
};
