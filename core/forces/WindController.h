#pragma once

#include <vector>

#include "platform/physics/PhysicsKit.h"

class CWindForce;

// Called by the kit every simulation step on the bodies inside the wind box.
class CWindController : public CPhysController {
public:
    explicit CWindController(CWindForce* force) : m_force(force) {}
    ~CWindController() override;

    void DoStep(double dt, const std::vector<CPhysBody*>& bodies) override;

private:
    CWindForce* m_force; // not owned
};
