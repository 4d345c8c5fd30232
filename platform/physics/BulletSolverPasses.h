#pragma once

// The contact solver's passes over one island's rows: their order of kinds, when they stop and
// how friction follows its contact, written once for any way of holding the solver's rows and
// bodies: the kit's compact copies (CBulletSolver) or Bullet's own rows and solver bodies with
// Bullet's row code (BulletRowSweeps; the kit's tests hold the copies to it, bit for bit).
//
// `Sweeps` provides, each sweep going over its rows in the solver's order and answering the
// largest squared speed change a row made (the residual), carried on from `residual` as Bullet's
// passes carry it from row to row (btMax, which a row whose change is not a number resets):
//   btScalar Joints(int iteration, btScalar residual)  the joint rows that ask for this many
//                                                      iterations or more
//   btScalar Contacts(btScalar residual)               the contact rows
//   btScalar Frictions(btScalar residual)              the friction rows, each bounded by what
//                                                      its contact pushes; a point's second
//                                                      row, once solved, takes both its rows
//                                                      back within their circle of reach
//                                                      (friction_pair_share)
//   void TakeBackFriction()                            each friction row whose contact pushes
//                                                      nothing, taken back to nothing, in the
//                                                      rows' own order
//   btScalar Pushes(btScalar residual)                 the contact rows' pushes out of their
//                                                      overlaps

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

// A point with two friction rows holds within one circle of reach, whichever way its rows point,
// not each row up to the reach (a square, which reaches 1.41 times as far along its diagonal):
// once the second row is solved, the share of both rows' impulses (`first`, `second`) to add to
// them (negative) that takes them back onto the circle of radius `reach`, or 0 when they lie
// within it.
inline btScalar friction_pair_share(btScalar first, btScalar second, btScalar reach)
{
    const btScalar size2 = first * first + second * second;
    if (!(size2 > reach * reach)) {
        return 0;
    }
    return reach / btSqrt(size2) - btScalar(1);
}

// The passes that push overlapping bodies apart, until the residual or the iteration limit.
template <class Sweeps>
void solver_push_passes(Sweeps& sweeps, const btContactSolverInfo& info)
{
    for (int iteration = 0; iteration < info.m_numIterations; ++iteration) {
        const btScalar residualSquared = sweeps.Pushes(0);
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
template <class Sweeps>
int solver_velocity_passes(Sweeps& sweeps, const btContactSolverInfo& info, int maxIterations,
                           btScalar& residualSquared)
{
    int iterations = 0;
    while (iterations < maxIterations) {
        const int iteration = iterations++;
        residualSquared = sweeps.Joints(iteration, 0);
        if (iteration < info.m_numIterations) {
            residualSquared = sweeps.Contacts(residualSquared);
            residualSquared = sweeps.Frictions(residualSquared);
        }
        if (residualSquared <= info.m_leastSquaresResidualThreshold) {
            break;
        }
    }
    sweeps.TakeBackFriction();
    return iterations;
}

// Sweeps over the solver's own rows through their orders, each row solved by `Bodies`:
//   btScalar SolveRow(btSolverConstraint& row)   the row's impulse towards its target within its
//                                                 bounds, applied; answers the speed change it
//                                                 made (the row's residual)
//   btScalar SolvePush(btSolverConstraint& row)  the same for a contact row's push out of an overlap
//   void Apply(const btSolverConstraint& row, btScalar impulse)  gives the row's bodies an impulse
//                                                 along it, as a row's solution gives it
template <class Bodies>
class BulletRowSweeps {
public:
    BulletRowSweeps(Bodies& bodies, const BulletIslandRows& rows) : m_bodies(bodies), m_rows(rows) {}

    btScalar Joints(int iteration, btScalar residualSquared)
    {
        btConstraintArray& joints = *m_rows.joints;
        const btAlignedObjectArray<int>& order = *m_rows.jointOrder;
        for (int j = 0; j < joints.size(); ++j) {
            btSolverConstraint& row = joints[order[j]];
            if (iteration < row.m_overrideNumSolverIterations) {
                const btScalar residual = m_bodies.SolveRow(row);
                residualSquared = btMax(residualSquared, residual * residual);
            }
        }
        return residualSquared;
    }

    btScalar Contacts(btScalar residualSquared)
    {
        btConstraintArray& contacts = *m_rows.contacts;
        const btAlignedObjectArray<int>& order = *m_rows.contactOrder;
        for (int j = 0; j < contacts.size(); ++j) {
            const btScalar residual = m_bodies.SolveRow(contacts[order[j]]);
            residualSquared = btMax(residualSquared, residual * residual);
        }
        return residualSquared;
    }

    btScalar Frictions(btScalar residualSquared)
    {
        btConstraintArray& frictions = *m_rows.frictions;
        const btAlignedObjectArray<int>& order = *m_rows.frictionOrder;
        for (int j = 0; j < frictions.size(); ++j) {
            btSolverConstraint& row = frictions[order[j]];
            const btScalar total = (*m_rows.contacts)[row.m_frictionIndex].m_appliedImpulse;
            if (total > btScalar(0)) {
                row.m_lowerLimit = -(row.m_friction * total);
                row.m_upperLimit = row.m_friction * total;
                const btScalar residual = m_bodies.SolveRow(row);
                residualSquared = btMax(residualSquared, residual * residual);
                const int firstRow = (*m_rows.contacts)[row.m_frictionIndex].m_frictionIndex;
                if (firstRow != order[j]) {
                    btSolverConstraint& other = frictions[firstRow];
                    const btScalar back =
                        friction_pair_share(other.m_appliedImpulse, row.m_appliedImpulse, row.m_upperLimit);
                    if (back != btScalar(0)) {
                        const btScalar backFirst = other.m_appliedImpulse * back;
                        const btScalar backSecond = row.m_appliedImpulse * back;
                        other.m_appliedImpulse += backFirst;
                        row.m_appliedImpulse += backSecond;
                        m_bodies.Apply(other, backFirst);
                        m_bodies.Apply(row, backSecond);
                    }
                }
            }
        }
        return residualSquared;
    }

    void TakeBackFriction()
    {
        btConstraintArray& frictions = *m_rows.frictions;
        for (int j = 0; j < frictions.size(); ++j) {
            btSolverConstraint& row = frictions[j];
            if (!((*m_rows.contacts)[row.m_frictionIndex].m_appliedImpulse > btScalar(0)) &&
                row.m_appliedImpulse != btScalar(0)) {
                row.m_lowerLimit = 0;
                row.m_upperLimit = 0;
                m_bodies.SolveRow(row);
            }
        }
    }

    btScalar Pushes(btScalar residualSquared)
    {
        btConstraintArray& contacts = *m_rows.contacts;
        const btAlignedObjectArray<int>& order = *m_rows.contactOrder;
        for (int j = 0; j < contacts.size(); ++j) {
            const btScalar residual = m_bodies.SolvePush(contacts[order[j]]);
            residualSquared = btMax(residualSquared, residual * residual);
        }
        return residualSquared;
    }

private:
    Bodies& m_bodies;
    const BulletIslandRows m_rows;
};
