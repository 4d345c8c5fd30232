#pragma once

#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/physics/BulletFlatFaces.h"
#include "platform/physics/BulletRelease.h"
#include "platform/physics/BulletSolverPasses.h"

// Bullet's contact solver with bounces that keep their restitution, add no energy and push a face
// as one, and friction that holds where its cone holds.
//
// Bounces. Bullet acts at contact points before the surfaces meet: a point within the contact
// threshold, or one predicted from a fast body's swept sphere, asks that the gap be closed by the
// end of the step and no more (separating speed at least -gap / step). On such a point Bullet adds
// the restitution to that target, so a body leaves at e v - gap / step instead of e v: a ball that
// meets the floor at 2 m/s with restitution 0.9 can leave at -0.14 m/s, and a point that the body
// will not reach in this step still slows it. Predicted points get no restitution at all. A fast
// body that no point stopped in time ends a step inside the other one; Bullet bounces it from there
// with the restitution and then also pushes it out of the overlap, which lifts an elastic body
// higher than it fell from.
//
// Here a face (the points of one contact manifold) bounces as one: when its middle reaches the
// surface within the step, or lies inside it, each of its points leaves with the energy it would
// have left the surface with (the share e^2 of the energy it had there, the gap it did not cross or
// the overlap it went too far counted on both sides), all at once: the pushes that give every point
// its speed are solved together exactly before the passes, and the points' rows then hold those
// speeds. Left to the passes point by point, a nearly level face bounced off whichever points they
// took first, and what they left unbalanced went into the bounce: an elastic cylinder gained
// 0.43 mm of height a minute. A bouncing point is not pushed out of its overlap (the rebound
// carries the body out), nor is any point whose bodies leave the overlap within the step by their
// own speed. Bounces slower than Bullet's restitution threshold, and faces that pushed at one of
// their points in the step before (resting and sliding contact, where the solver's settling is no
// impact), get no restitution, so resting bodies gain nothing.
//
// Friction. Bullet turns each point's one friction row towards the way the point slides at the
// start of the step, which for a point at rest is whatever way the solver's leftovers move it,
// another every step; the friction then held along that way only, and a contact well inside its
// cone crept (a box leaning against a wall at 60 degrees, needing a quarter of the friction it had,
// slid flat in 13 s; a heap of fifty boxes was still creeping after 30 s). Here a point at rest
// (slower than kSlideSpeed) that carried a load in the step before (kHeldShare of its reach) holds
// with two rows across its normal, as in Bullet's two-direction mode, and so does every point of a
// face (one manifold) that carried a load sideways as a whole, one creeping (slower than
// kCreepSpeed) with Bullet's row against its slide and one across it: a face's load may sit on two
// of its points while the others jitter, and one row each along their jitter left the load to the
// two. Other points, and any sliding faster, keep one row, since two rows at every point of a tall
// stack asked more of the solver's iterations than they gave. A point's two rows hold within one
// circle of its reach (BulletSolverPasses.h), and its rows start from kFrictionStart of the
// friction it carried (Bullet starts them from nothing), kept as a vector across its normal where
// Bullet keeps only its size along a row chosen afresh each step.
// BulletSolverPasses.h also takes a point's friction back once its contact pushes no more.
//
// The passes (those that push overlapping bodies apart, and those that settle their speeds) run
// over a compact copy of the solver's bodies: what a row reads and changes of a body in one cache
// line, where Bullet's solver body takes eight. A pass takes the rows in turn but their bodies in
// no order, so with tens of thousands of bodies in one island Bullet's passes waited on memory for
// every row (at 32,000 overlapping boxes a push pass took 40 ns a row, at 8,000 under 30). They
// run over compact copies of the rows as well, in runs of rows on the same two bodies whose
// velocities stay in registers, both sides of a row on two plain bodies worked out at once: in a
// small island each row waits on the one before it, which moved the same bodies, so what counts
// is the work between them. Each row's arithmetic is Bullet's, in its order, so the bodies end
// where Bullet's row code puts them, to the bit. Islands with rolling friction, and solver modes
// that shuffle or interleave the rows, take Bullet's own passes.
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
    btScalar solveGroupCacheFriendlyFinish(btCollisionObject** bodies, int numBodies,
                                           const btContactSolverInfo& info) override;

    // Whether the kit's own passes take this island (not Bullet's).
    bool TakesOwnPasses(const btContactSolverInfo& info) const;
    // The island's rows for the passes.
    BulletIslandRows IslandRows();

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
    // A row as a pass sees it: what Bullet's row code reads of it, without the padding of its
    // vectors or what the passes never read, in the order the pass takes the rows.
    struct alignas(16) RowCopy {
        // Per axis, the first body's value and the second's side by side, so that a row on two
        // plain bodies works out both sides at once (the same operations, a pair at a time).
        btScalar normal[3][2], cross[3][2], angular[3][2];
        btScalar scaledNormal[3][2];  // the normal times the side's inverse mass (a plain side's)
        btScalar target;  // the speed term, or in a push pass the penetration term
        btScalar cfm, jacDiagABInv, inverseJacDiag;
        btScalar lower, upper;
        btScalar applied;  // the impulse, or in a push pass the push
        btScalar friction;
        // The speed term of a side on the fixed body (whose copy no pass changes), times the row's
        // jacDiagABInv: as the row would compute it each time.
        btScalar fixed[2] = {};
        int contact;  // a friction row's contact (its place among the copies); a joint row's iterations
        int bodyA, bodyB;
        int partner = -1;  // a point's second friction row: its first row's place among the copies
    };
    // Rows one after another on the same two bodies, which a sweep keeps at hand between them.
    struct RowRun {
        int begin, end;
    };
    class CopiedBodies;

    // The pass's body copies, of the push velocities or of the velocity changes; and back.
    void CopyBodies(bool push);
    void WriteBackBodies(bool push);
    // The pass's row copies and their runs; and the impulses (and friction bounds) back.
    void CopyRows(bool push);
    void WriteBackRows(bool push);

    // A face of `rows` contact rows from `first` (one manifold's): its bounce, when it bounces.
    void BounceFace(int first, int rows, double restitution, const btContactSolverInfo& info);
    // Whether the face of `rows` contact rows from `first` carried a load sideways in the step before.
    bool FaceHolds(int first, int rows) const;
    // Gives the point of a contact row two friction rows when it holds a load.
    void HoldUnderLoad(int contact, const btContactSolverInfo& info);
    // Starts the friction rows of a contact row's point from the friction it carried.
    void StartFriction(int contact, const btContactSolverInfo& info);
    void SetUpFriction(btSolverConstraint& row, const btVector3& direction, const btVector3& relA, const btVector3& relB,
                       const btContactSolverInfo& info);
    // Each contact row's second friction row, or -1; whether its face holds a load sideways.
    std::vector<int> m_secondRows;
    std::vector<char> m_faceHolds;

    std::vector<BodyCopy> m_bodies;
    std::vector<BodyFactors> m_factors;
    std::vector<RowCopy> m_contactRows, m_frictionRows, m_jointRows;
    std::vector<RowRun> m_contactRuns, m_frictionRuns, m_jointRuns;
    std::vector<int> m_contactPlaces, m_frictionPlaces;  // where each row's copy is
    bool m_contactsCopied = false;  // the contact rows' copies are this island's push passes' ones
    CBulletFlatFaces m_flatFaces;
    // The friction each point carried, across its normal, while Bullet writes back the rows.
    struct Carried {
        btManifoldPoint* point;
        double first, second;
    };
    std::vector<Carried> m_carried;

    struct ManifoldPlace {
        std::uint64_t bodies;
        std::array<int, 4> pieces;
        btPersistentManifold* manifold;
    };
    std::vector<ManifoldPlace> m_order;
};
