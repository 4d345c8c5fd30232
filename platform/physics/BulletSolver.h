#pragma once

#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>

// Bullet's contact solver with bounces that keep their restitution.
//
// Bullet acts at contact points before the surfaces meet: a point within the contact threshold,
// or one predicted from a fast body's swept sphere, asks that the gap be closed by the end of the
// step and no more (separating speed at least -gap / step). On such a point Bullet adds the
// restitution to that target, so a body leaves at e v - gap / step instead of e v: a ball that
// meets the floor at 2 m/s with restitution 0.9 can leave at -0.14 m/s, and a point that the
// body will not reach in this step still slows it. Predicted points get no restitution at all.
//
// Here a point ahead of the surface bounces only when the body reaches it within the step, and
// then sends it off with the energy it would have left the surface with: the same share e^2 of
// the energy it had at the surface (the gap it did not cross is counted on both sides). Points
// that the body does not reach this step, and bounces slower than Bullet's restitution threshold
// (resting contact), keep Bullet's plain gap rule, so resting bodies gain nothing.
class CBulletSolver : public btSequentialImpulseConstraintSolver {
protected:
    void convertContacts(btPersistentManifold** manifolds, int count, const btContactSolverInfo& info) override;
};
