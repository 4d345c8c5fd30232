#pragma once

#include "core/forces/VectorForce.h"

// Gravity of the whole scene: (0, -9.81, 0) unless a vector is given.
class CGravityForce : public CVectorForce {
public:
    explicit CGravityForce(CScene* scene);
    ~CGravityForce() override;

    // Stores the vector and sets the environment's gravity.
    virtual void SetGravity(const Point& g);
};
