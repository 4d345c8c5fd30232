#pragma once

#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>

#include <vector>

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
// The passes that push overlapping bodies apart (split impulse) run over a compact copy of what
// they read: the contact rows that push, and the bodies they move. Bullet's own passes walk its
// full solver rows and bodies, several times the bytes, which left a scene of many overlapping
// bodies waiting on memory once its rows no longer fitted in the cache (a pass at 32,000 boxes
// took 40 ns a row, at 8,000 under 30). The arithmetic is Bullet's, in its order, so the bodies
// end where Bullet's passes put them, to the bit.
class CBulletSolver : public btSequentialImpulseConstraintSolver {
protected:
    void convertContacts(btPersistentManifold** manifolds, int count, const btContactSolverInfo& info) override;
    void solveGroupCacheFriendlySplitImpulseIterations(btCollisionObject** bodies, int numBodies,
                                                       btPersistentManifold** manifolds, int numManifolds,
                                                       btTypedConstraint** constraints, int numConstraints,
                                                       const btContactSolverInfo& info,
                                                       btIDebugDraw* debugDrawer) override;

private:
    // A body as the push passes see it (what btSolverBody holds of it), in one cache line. Most
    // bodies have factors of one and the same inverse mass on every axis, where multiplying by
    // the factors changes nothing; the others keep theirs aside.
    struct alignas(64) PushBody {
        btScalar push[3];
        btScalar turn[3];
        btScalar invMass;
        int factors;  // kPlain, kFixed, or where in m_pushFactors
    };
    struct PushFactors {
        btScalar invMass[3];
        btScalar linearFactor[3];
        btScalar angularFactor[3];
    };
    static constexpr int kPlain = -1;
    static constexpr int kFixed = -2;  // the solver's fixed body, which takes no push
    // A contact row that pushes (nonzero penetration target), as the push passes see it.
    struct PushRow {
        btScalar normal1[3];
        btScalar cross1[3];
        btScalar normal2[3];
        btScalar cross2[3];
        btScalar angular1[3];
        btScalar angular2[3];
        btScalar target;  // the row's penetration term
        btScalar cfm;
        btScalar jacDiagInv;
        btScalar lowerLimit;
        btScalar applied;  // push impulse so far
        int bodyA;
        int bodyB;
        int row;  // in Bullet's contact rows
    };
    int PushBodyIndex(int solverBody);

    std::vector<PushBody> m_pushBodies;
    std::vector<PushFactors> m_pushFactors;
    std::vector<PushRow> m_pushRows;
    std::vector<int> m_pushIndex;  // solver body -> push body, -1 for none yet
};
