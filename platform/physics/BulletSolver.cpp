#include "platform/physics/BulletSolver.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

#include <algorithm>
#include <cmath>

namespace {

// Speed along the contact normal at which the two bodies move apart (negative: towards each
// other), from their own velocities or, with `forces`, after this step's forces.
double separating_speed(const btSolverConstraint& c, const btSolverBody& a, const btSolverBody& b, bool forces)
{
    btVector3 va = a.m_linearVelocity, wa = a.m_angularVelocity;
    btVector3 vb = b.m_linearVelocity, wb = b.m_angularVelocity;
    if (forces && a.m_originalBody) {
        va += a.m_externalForceImpulse;
        wa += a.m_externalTorqueImpulse;
    }
    if (forces && b.m_originalBody) {
        vb += b.m_externalForceImpulse;
        wb += b.m_externalTorqueImpulse;
    }
    return c.m_contactNormal1.dot(va) + c.m_relpos1CrossNormal.dot(wa) + c.m_contactNormal2.dot(vb) +
           c.m_relpos2CrossNormal.dot(wb);
}

}  // namespace

void CBulletSolver::convertContacts(btPersistentManifold** manifolds, int count, const btContactSolverInfo& info)
{
    // The restitution of a pair is the product of its bodies' values, also at the points predicted
    // from a swept sphere (Bullet sets those to 0, yet that is where a fast body meets the
    // surface); a pair that pushed at any of its points in the step before has none.
    for (int m = 0; m < count; ++m) {
        btPersistentManifold* manifold = manifolds[m];
        double e = manifold->getBody0()->getRestitution() * manifold->getBody1()->getRestitution();
        for (int p = 0; p < manifold->getNumContacts(); ++p) {
            if (manifold->getContactPoint(p).getAppliedImpulse() > 0.0) {
                e = 0.0;
            }
        }
        for (int p = 0; p < manifold->getNumContacts(); ++p) {
            manifold->getContactPoint(p).m_combinedRestitution = e;
        }
    }
    const int first = m_tmpSolverContactConstraintPool.size();
    btSequentialImpulseConstraintSolver::convertContacts(manifolds, count, info);

    const double h = info.m_timeStep;
    for (int i = first; i < m_tmpSolverContactConstraintPool.size(); ++i) {
        btSolverConstraint& c = m_tmpSolverContactConstraintPool[i];
        const auto* point = static_cast<const btManifoldPoint*>(c.m_originalContactPoint);
        // Negative: the bodies overlap by more than the solver lets them.
        const double gap = point->getDistance() + info.m_linearSlop;
        const btSolverBody& a = m_tmpSolverBodyPool[c.m_solverBodyIdA];
        const btSolverBody& b = m_tmpSolverBodyPool[c.m_solverBodyIdB];
        const double moved = separating_speed(c, a, b, true);
        if (gap < 0.0 && moved * h >= -gap) {
            c.m_rhsPenetration = 0.0;  // they leave the overlap in this step by themselves
        }
        const double e = point->m_combinedRestitution;
        if (e <= 0.0) {
            continue;  // dead pairs and resting contact: Bullet's own rule is sound
        }
        const double approach = -separating_speed(c, a, b, false);
        if (approach < info.m_restitutionVelocityThreshold) {
            continue;  // no restitution: Bullet's target is the plain gap rule
        }
        c.m_rhsPenetration = 0.0;
        double target = -gap / h;  // not reached in this step: close no more than the gap
        if (gap <= 0.0 || -moved * h > gap) {
            // Reached: leave with e^2 of the energy at the surface, v^2 + 2 a gap (a being the
            // pull of this step's forces towards it), less the energy of the gap not crossed; from
            // inside the surface the overlap counts the other way.
            const double pull = (moved + approach) / -h;
            const double leave = e * e * approach * approach - 2.0 * (1.0 - e * e) * pull * gap;
            target = std::sqrt(std::max(0.0, leave));
        }
        c.m_rhs = (target - moved) * c.m_jacDiagABInv;
    }
}

int CBulletSolver::PushBodyIndex(int solverBody)
{
    int& index = m_pushIndex[static_cast<std::size_t>(solverBody)];
    if (index < 0) {
        const btSolverBody& body = m_tmpSolverBodyPool[solverBody];
        PushBody copy{};
        PushFactors factors{};
        bool plain = body.m_invMass[1] == body.m_invMass[0] && body.m_invMass[2] == body.m_invMass[0];
        for (int k = 0; k < 3; ++k) {
            copy.push[k] = body.m_pushVelocity[k];
            copy.turn[k] = body.m_turnVelocity[k];
            factors.invMass[k] = body.m_invMass[k];
            factors.linearFactor[k] = body.m_linearFactor[k];
            factors.angularFactor[k] = body.m_angularFactor[k];
            plain = plain && body.m_linearFactor[k] == btScalar(1) && body.m_angularFactor[k] == btScalar(1);
        }
        copy.invMass = body.m_invMass[0];
        if (!body.m_originalBody) {
            copy.factors = kFixed;
        } else if (plain) {
            copy.factors = kPlain;
        } else {
            copy.factors = static_cast<int>(m_pushFactors.size());
            m_pushFactors.push_back(factors);
        }
        index = static_cast<int>(m_pushBodies.size());
        m_pushBodies.push_back(copy);
    }
    return index;
}

void CBulletSolver::solveGroupCacheFriendlySplitImpulseIterations(btCollisionObject** /*bodies*/, int /*numBodies*/,
                                                                  btPersistentManifold** /*manifolds*/,
                                                                  int /*numManifolds*/,
                                                                  btTypedConstraint** /*constraints*/,
                                                                  int /*numConstraints*/,
                                                                  const btContactSolverInfo& info,
                                                                  btIDebugDraw* /*debugDrawer*/)
{
    if (!info.m_splitImpulse) {
        return;
    }
    // The rows that push, in the order Bullet's passes take them, and their bodies in the order
    // the rows first name them. A row with no penetration term changes nothing and has no
    // residual (unless its inverse is not finite: then it stays, for the same residual).
    m_pushRows.clear();
    m_pushBodies.clear();
    m_pushFactors.clear();
    m_pushIndex.assign(static_cast<std::size_t>(m_tmpSolverBodyPool.size()), -1);
    const int count = m_tmpSolverContactConstraintPool.size();
    for (int j = 0; j < count; ++j) {
        const int row = m_orderTmpConstraintPool[j];
        const btSolverConstraint& c = m_tmpSolverContactConstraintPool[row];
        if (c.m_rhsPenetration == btScalar(0) && std::isfinite(btScalar(1.) / c.m_jacDiagABInv)) {
            continue;
        }
        PushRow copy{};
        for (int k = 0; k < 3; ++k) {
            copy.normal1[k] = c.m_contactNormal1[k];
            copy.cross1[k] = c.m_relpos1CrossNormal[k];
            copy.normal2[k] = c.m_contactNormal2[k];
            copy.cross2[k] = c.m_relpos2CrossNormal[k];
            copy.angular1[k] = c.m_angularComponentA[k];
            copy.angular2[k] = c.m_angularComponentB[k];
        }
        copy.target = c.m_rhsPenetration;
        copy.cfm = c.m_cfm;
        copy.jacDiagInv = c.m_jacDiagABInv;
        copy.lowerLimit = c.m_lowerLimit;
        copy.applied = c.m_appliedPushImpulse;
        copy.bodyA = PushBodyIndex(c.m_solverBodyIdA);
        copy.bodyB = PushBodyIndex(c.m_solverBodyIdB);
        copy.row = row;
        m_pushRows.push_back(copy);
    }
    if (m_pushRows.empty()) {
        return;
    }

    // Bullet's push pass, a row at a time: each written out as Bullet's vector code computes it,
    // so that every rounding is the same (a factor of one leaves a product as it is, so a plain
    // body skips its factors to the same bits).
    const PushFactors* const allFactors = m_pushFactors.data();
    const auto apply = [allFactors](PushBody& body, const btScalar* normal, const btScalar* angular,
                                    btScalar impulse) {
        if (body.factors == kPlain) {
            for (int k = 0; k < 3; ++k) {
                body.push[k] += normal[k] * body.invMass * impulse;
            }
            for (int k = 0; k < 3; ++k) {
                body.turn[k] += angular[k] * impulse;
            }
        } else if (body.factors != kFixed) {
            const PushFactors& f = allFactors[body.factors];
            for (int k = 0; k < 3; ++k) {
                body.push[k] += normal[k] * f.invMass[k] * impulse * f.linearFactor[k];
            }
            for (int k = 0; k < 3; ++k) {
                body.turn[k] += angular[k] * (impulse * f.angularFactor[k]);
            }
        }
    };
    const auto along = [](const btScalar* a, const btScalar* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    PushBody* const pushBodies = m_pushBodies.data();
    for (int iteration = 0; iteration < info.m_numIterations; ++iteration) {
        btScalar residualSquared = 0;
        for (PushRow& c : m_pushRows) {
            PushBody& a = pushBodies[c.bodyA];
            PushBody& b = pushBodies[c.bodyB];
            btScalar impulse = 0;
            if (c.target != btScalar(0)) {
                impulse = c.target - c.applied * c.cfm;
                const btScalar speedA = along(c.normal1, a.push) + along(c.cross1, a.turn);
                const btScalar speedB = along(c.normal2, b.push) + along(c.cross2, b.turn);
                impulse -= speedA * c.jacDiagInv;
                impulse -= speedB * c.jacDiagInv;
                // Clamped where the rows would pull, without a branch the processor has to guess.
                const btScalar sum = c.applied + impulse;
                const bool clamped = sum < c.lowerLimit;
                impulse = clamped ? c.lowerLimit - c.applied : impulse;
                c.applied = clamped ? c.lowerLimit : sum;
                apply(a, c.normal1, c.angular1, impulse);
                apply(b, c.normal2, c.angular2, impulse);
            }
            const btScalar residual = impulse * (btScalar(1.) / c.jacDiagInv);
            residualSquared = btMax(residualSquared, residual * residual);
        }
        if (residualSquared <= info.m_leastSquaresResidualThreshold || iteration >= info.m_numIterations - 1) {
            break;
        }
    }

    for (const PushRow& c : m_pushRows) {
        m_tmpSolverContactConstraintPool[c.row].m_appliedPushImpulse = c.applied;
    }
    for (int i = 0; i < m_tmpSolverBodyPool.size(); ++i) {
        const int index = m_pushIndex[static_cast<std::size_t>(i)];
        if (index >= 0) {
            btSolverBody& body = m_tmpSolverBodyPool[i];
            const PushBody& copy = m_pushBodies[static_cast<std::size_t>(index)];
            body.m_pushVelocity.setValue(copy.push[0], copy.push[1], copy.push[2]);
            body.m_turnVelocity.setValue(copy.turn[0], copy.turn[1], copy.turn[2]);
        }
    }
}
