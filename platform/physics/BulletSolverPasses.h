#pragma once

// The contact solver's passes over one island's rows, written once for any way of holding the
// solver's bodies: the kit's compact copies (CBulletSolver) or Bullet's own solver bodies with
// Bullet's row code (the kit's tests hold the copies to it, bit for bit).
//
// `Bodies` provides:
//   btScalar SolveRow(btSolverConstraint& row)   the row's impulse towards its target within its
//                                                 bounds, applied; answers the speed change it
//                                                 made (the row's residual)
//   btScalar SolvePush(btSolverConstraint& row)  the same for a contact row's push out of an overlap
//   void Prefetch(const btSolverConstraint& row) asks for the row's bodies ahead of use

#include <BulletDynamics/ConstraintSolver/btContactSolverInfo.h>
#include <BulletDynamics/ConstraintSolver/btSolverConstraint.h>

#include "platform/physics/BulletRelease.h"

// The rows an island's passes go over, and their orders.
struct BulletIslandRows {
    btConstraintArray* contacts = nullptr;
    btConstraintArray* joints = nullptr;
    btConstraintArray* frictions = nullptr;
    const btAlignedObjectArray<int>* contactOrder = nullptr;
    const btAlignedObjectArray<int>* jointOrder = nullptr;
    const btAlignedObjectArray<int>* frictionOrder = nullptr;
};

// How far ahead of the row it solves a pass asks for the bodies of a row.
inline constexpr int kPrefetchRows = 8;

// The passes that push overlapping bodies apart, until the residual or the iteration limit.
template <class Bodies>
void solver_push_passes(Bodies& bodies, const BulletIslandRows& rows, const btContactSolverInfo& info)
{
    btConstraintArray& contacts = *rows.contacts;
    const btAlignedObjectArray<int>& order = *rows.contactOrder;
    const int count = contacts.size();
    for (int iteration = 0; iteration < info.m_numIterations; ++iteration) {
        btScalar residualSquared = 0;
        for (int j = 0; j < count; ++j) {
            if (j + kPrefetchRows < count) {
                bodies.Prefetch(contacts[order[j + kPrefetchRows]]);
            }
            const btScalar residual = bodies.SolvePush(contacts[order[j]]);
            residualSquared = btMax(residualSquared, residual * residual);
        }
        if (residualSquared <= info.m_leastSquaresResidualThreshold || iteration >= info.m_numIterations - 1) {
            break;
        }
    }
}

// The velocity passes: each iteration the joints' rows (those that ask for more iterations get
// them), then the contact rows, then the friction rows, in Bullet's order of kinds; until the
// largest speed change of an iteration is below the residual. A point's friction is bounded by
// what its contact pushes so far, as in Bullet's passes. Where the contact pushes nothing once the
// passes are done, its friction is taken back to nothing too: Bullet leaves such a row alone, and
// whatever it took in an earlier iteration, while its contact still pushed, stayed with the
// bodies (a box leaving the floor after a bounce kept a push of 0.09 N s at one corner and
// tumbled; a box sliding along a wall turned about the wall's normal). Answers the iterations
// made, and the last iteration's squared residual in `residualSquared`.
template <class Bodies>
int solver_velocity_passes(Bodies& bodies, const BulletIslandRows& rows, const btContactSolverInfo& info,
                           int maxIterations, btScalar& residualSquared)
{
    btConstraintArray& contacts = *rows.contacts;
    btConstraintArray& joints = *rows.joints;
    btConstraintArray& frictions = *rows.frictions;
    const btAlignedObjectArray<int>& contactOrder = *rows.contactOrder;
    const btAlignedObjectArray<int>& jointOrder = *rows.jointOrder;
    const btAlignedObjectArray<int>& frictionOrder = *rows.frictionOrder;
    const int contactCount = contacts.size();
    const int jointCount = joints.size();
    const int frictionCount = frictions.size();
    int iterations = 0;
    while (iterations < maxIterations) {
        const int iteration = iterations++;
        residualSquared = 0;
        for (int j = 0; j < jointCount; ++j) {
            btSolverConstraint& row = joints[jointOrder[j]];
            if (iteration < row.m_overrideNumSolverIterations) {
                const btScalar residual = bodies.SolveRow(row);
                residualSquared = btMax(residualSquared, residual * residual);
            }
        }
        if (iteration < info.m_numIterations) {
            for (int j = 0; j < contactCount; ++j) {
                if (j + kPrefetchRows < contactCount) {
                    bodies.Prefetch(contacts[contactOrder[j + kPrefetchRows]]);
                }
                const btScalar residual = bodies.SolveRow(contacts[contactOrder[j]]);
                residualSquared = btMax(residualSquared, residual * residual);
            }
            for (int j = 0; j < frictionCount; ++j) {
                if (j + kPrefetchRows < frictionCount) {
                    bodies.Prefetch(frictions[frictionOrder[j + kPrefetchRows]]);
                }
                btSolverConstraint& row = frictions[frictionOrder[j]];
                const btScalar total = contacts[row.m_frictionIndex].m_appliedImpulse;
                if (total > btScalar(0)) {
                    row.m_lowerLimit = -(row.m_friction * total);
                    row.m_upperLimit = row.m_friction * total;
                    const btScalar residual = bodies.SolveRow(row);
                    residualSquared = btMax(residualSquared, residual * residual);
                }
            }
        }
        if (residualSquared <= info.m_leastSquaresResidualThreshold) {
            break;
        }
    }
    for (int j = 0; j < frictionCount; ++j) {
        btSolverConstraint& row = frictions[j];
        if (!(contacts[row.m_frictionIndex].m_appliedImpulse > btScalar(0)) && row.m_appliedImpulse != btScalar(0)) {
            row.m_lowerLimit = 0;
            row.m_upperLimit = 0;
            bodies.SolveRow(row);
        }
    }
    return iterations;
}
