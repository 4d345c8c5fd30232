#pragma once

#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/physics/BulletFlatFaces.h"
#include "platform/physics/BulletRelease.h"

// Bullet's contact solver with bounces that keep their restitution and add no energy.
//
// Bullet acts at contact points before the surfaces meet: a point within the contact threshold,
// or one predicted from a fast body's swept sphere, asks that the gap be closed by the end of the
// step and no more (separating speed at least -gap / step). On such a point Bullet adds the
// restitution to that target, so a body leaves at e v - gap / step instead of e v: a ball that
// meets the floor at 2 m/s with restitution 0.9 can leave at -0.14 m/s, and a point that the
// body will not reach in this step still slows it. Predicted points get no restitution at all.
// A fast body that no point stopped in time ends a step inside the other one; Bullet bounces it
// from there with the restitution and then also pushes it out of the overlap, which lifts an
// elastic body higher than it fell from.
//
// Here a point ahead of the surface bounces only when the body reaches it within the step, and a
// point inside it bounces from where the body is, both with the energy the body would have left
// the surface with: the share e^2 of the energy it had at the surface, the gap it did not cross or
// the overlap it went too far counted on both sides. A bouncing point is not pushed out of its
// overlap (the rebound carries the body out), nor is any point whose bodies leave the overlap
// within the step by their own speed. Bounces slower than Bullet's restitution threshold, and
// pairs that pushed at one of their points in the step before (resting and sliding contact, where
// the solver's settling is no impact), get no restitution, so resting bodies gain nothing.
//
// The solver's passes (those that push overlapping bodies apart, and those that settle their
// speeds) run over a compact copy of the solver's bodies: what a row reads and changes of a body
// in one cache line, where Bullet's solver body takes eight. A pass takes the rows in turn but
// their bodies in no order, so with tens of thousands of bodies in one island Bullet's passes
// waited on memory for every row (at 32,000 overlapping boxes a push pass took 40 ns a row, at
// 8,000 under 30). The arithmetic is Bullet's, in its order, so the bodies end where Bullet's
// passes put them, to the bit. Islands with joints or rolling friction, and solver modes that
// shuffle or interleave the rows, take Bullet's own passes.
class CBulletSolver : public btSequentialImpulseConstraintSolver {
public:
    // Solves an island with its contacts, and its joints, in an order of their own (the numbers
    // the kit gives the bodies, kept as their second user index, and the joints' numbers): Bullet
    // hands them over in an order that turns on every other island's, and a sequential solver's
    // result turns on the order of its rows.
    btScalar solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
                        btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info,
                        btIDebugDraw* debugDrawer, btDispatcher* dispatcher) override;

protected:
    void convertContacts(btPersistentManifold** manifolds, int count, const btContactSolverInfo& info) override;
    btScalar solveGroupCacheFriendlyIterations(btCollisionObject** bodies, int numBodies,
                                               btPersistentManifold** manifolds, int numManifolds,
                                               btTypedConstraint** constraints, int numConstraints,
                                               const btContactSolverInfo& info, btIDebugDraw* debugDrawer) override;
    void solveGroupCacheFriendlySplitImpulseIterations(btCollisionObject** bodies, int numBodies,
                                                       btPersistentManifold** manifolds, int numManifolds,
                                                       btTypedConstraint** constraints, int numConstraints,
                                                       const btContactSolverInfo& info,
                                                       btIDebugDraw* debugDrawer) override;

private:
    // A solver body as a pass sees it: the velocity it changes (the push velocities in a push
    // pass, the velocity changes in the others) and its inverse mass. Most bodies have factors of
    // one and the same inverse mass on every axis, where multiplying by the factors changes
    // nothing; the others keep theirs aside.
    struct alignas(64) BodyCopy {
        btScalar linear[3];
        btScalar angular[3];
        btScalar invMass;
        int factors;  // kPlain, kFixed, or where in m_factors
    };
    struct BodyFactors {
        btScalar invMass[3];
        btScalar linearFactor[3];
        btScalar angularFactor[3];
    };
    static constexpr int kPlain = -1;
    static constexpr int kFixed = -2;  // the solver's fixed body, which takes no impulse

    // The pass's body copies, of the push velocities or of the velocity changes; and back.
    void CopyBodies(bool push);
    void WriteBackBodies(bool push);

    std::vector<BodyCopy> m_bodies;
    std::vector<BodyFactors> m_factors;
    CBulletFlatFaces m_flatFaces;

    struct ManifoldPlace {
        std::uint64_t bodies;
        std::array<int, 4> pieces;
        btPersistentManifold* manifold;
    };
    std::vector<ManifoldPlace> m_order;
};
