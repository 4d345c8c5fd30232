#pragma once

#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>

#include "platform/physics/BulletRelease.h"

// A joint that holds nothing. Bullet puts the two bodies of a joint into one island, and an island
// falls asleep and wakes as a whole; springs and actuators act outside Bullet's solver, so without
// this either of their bodies could fall asleep alone while the other still moves it.
class CBulletIslandTie final : public btTypedConstraint {
public:
    CBulletIslandTie(btRigidBody& a, btRigidBody& b);

    // No rows: the solver has nothing to do for it.
    void getInfo1(btConstraintInfo1* info) override;
    void getInfo2(btConstraintInfo2* info) override;
    void setParam(int num, btScalar value, int axis) override;
    btScalar getParam(int num, int axis) const override;
};
