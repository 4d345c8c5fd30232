#include "platform/physics/BulletSolver.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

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

btScalar CBulletSolver::solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                                   int numManifolds, btTypedConstraint** constraints, int numConstraints,
                                   const btContactSolverInfo& info, btIDebugDraw* debugDrawer, btDispatcher* dispatcher)
{
    // A manifold's place: its bodies' numbers (which the kit keeps where the solver reads the
    // bodies anyway), then, for the manifolds of a compound's pieces, the pieces its first point
    // lies on; the last made first. A scene is most often made from the ground up, and a stack's
    // contacts taken from the top down settle in fewer iterations: the benchmark's pile took 20 %
    // fewer rows than in Bullet's order, and 15 % more than that taken from the bottom up.
    m_order.resize(static_cast<std::size_t>(numManifolds));
    for (int i = 0; i < numManifolds; ++i) {
        btPersistentManifold* m = manifolds[i];
        ManifoldPlace& place = m_order[static_cast<std::size_t>(i)];
        place.bodies = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(m->getBody0()->getUserIndex2())) << 32) |
                       static_cast<std::uint32_t>(m->getBody1()->getUserIndex2());
        place.pieces = {-1, -1, -1, -1};
        if (m->getNumContacts() > 0) {
            const btManifoldPoint& p = m->getContactPoint(0);
            place.pieces = {p.m_partId0, p.m_index0, p.m_partId1, p.m_index1};
        }
        place.manifold = m;
    }
    std::sort(m_order.begin(), m_order.end(), [](const ManifoldPlace& a, const ManifoldPlace& b) {
        return a.bodies != b.bodies ? a.bodies > b.bodies : a.pieces > b.pieces;
    });
    for (int i = 0; i < numManifolds; ++i) {
        manifolds[i] = m_order[static_cast<std::size_t>(i)].manifold;
    }
    std::sort(constraints, constraints + numConstraints, [](const btTypedConstraint* a, const btTypedConstraint* b) {
        return a->getUserConstraintId() < b->getUserConstraintId();
    });
    m_flatFaces.Share(bodies, numBodies, manifolds, numManifolds);
    return btSequentialImpulseConstraintSolver::solveGroup(bodies, numBodies, manifolds, numManifolds, constraints,
                                                           numConstraints, info, debugDrawer, dispatcher);
}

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
    // Room for every point's rows at once: Bullet adds them one by one, so the row tables grew by
    // doubling, and a crowd's first step wrote each of them about twice over in memory never
    // touched before (at 32,000 overlapping boxes 150 MB more, each fresh page a fault).
    int points = 0;
    for (int m = 0; m < count; ++m) {
        points += manifolds[m]->getNumContacts();
    }
    const int frictionRows = (info.m_solverMode & SOLVER_USE_2_FRICTION_DIRECTIONS) != 0 ? 2 * points : points;
    m_tmpSolverContactConstraintPool.reserve(m_tmpSolverContactConstraintPool.size() + points);
    m_tmpSolverContactFrictionConstraintPool.reserve(m_tmpSolverContactFrictionConstraintPool.size() + frictionRows);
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

namespace {

// How far ahead of the row it solves a pass asks for the bodies of a row.
constexpr int kPrefetchRows = 8;

btScalar along(const btVector3& a, const btScalar* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

}  // namespace

void CBulletSolver::CopyBodies(bool push)
{
    m_bodies.resize(static_cast<std::size_t>(m_tmpSolverBodyPool.size()));
    m_factors.clear();
    for (int i = 0; i < m_tmpSolverBodyPool.size(); ++i) {
        const btSolverBody& body = m_tmpSolverBodyPool[i];
        const btVector3& linear = push ? body.m_pushVelocity : body.m_deltaLinearVelocity;
        const btVector3& angular = push ? body.m_turnVelocity : body.m_deltaAngularVelocity;
        BodyCopy& copy = m_bodies[static_cast<std::size_t>(i)];
        BodyFactors factors{};
        bool plain = body.m_invMass[1] == body.m_invMass[0] && body.m_invMass[2] == body.m_invMass[0];
        for (int k = 0; k < 3; ++k) {
            copy.linear[k] = linear[k];
            copy.angular[k] = angular[k];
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
            copy.factors = static_cast<int>(m_factors.size());
            m_factors.push_back(factors);
        }
    }
}

void CBulletSolver::WriteBackBodies(bool push)
{
    for (int i = 0; i < m_tmpSolverBodyPool.size(); ++i) {
        btSolverBody& body = m_tmpSolverBodyPool[i];
        const BodyCopy& copy = m_bodies[static_cast<std::size_t>(i)];
        btVector3& linear = push ? body.m_pushVelocity : body.m_deltaLinearVelocity;
        btVector3& angular = push ? body.m_turnVelocity : body.m_deltaAngularVelocity;
        linear.setValue(copy.linear[0], copy.linear[1], copy.linear[2]);
        angular.setValue(copy.angular[0], copy.angular[1], copy.angular[2]);
    }
}

namespace {

// What Bullet's rows do to a body's copy, written out as Bullet's vector code computes it, so
// that every rounding is the same (a factor of one leaves a product as it is, so a plain body
// skips its factors to the same bits).
template <class Body, class Factors>
inline void apply_impulse(Body& body, const Factors* factors, const btVector3& normal, const btVector3& angular,
                          btScalar impulse, int plain, int fixed)
{
    if (body.factors == plain) {
        for (int k = 0; k < 3; ++k) {
            body.linear[k] += normal[k] * body.invMass * impulse;
        }
        for (int k = 0; k < 3; ++k) {
            body.angular[k] += angular[k] * impulse;
        }
    } else if (body.factors != fixed) {
        const Factors& f = factors[body.factors];
        for (int k = 0; k < 3; ++k) {
            body.linear[k] += normal[k] * f.invMass[k] * impulse * f.linearFactor[k];
        }
        for (int k = 0; k < 3; ++k) {
            body.angular[k] += angular[k] * (impulse * f.angularFactor[k]);
        }
    }
}

// Asks for the bodies of a row some rows ahead, which a pass will soon read and change.
template <class Body>
inline void prefetch_bodies(const btSolverConstraint& c, Body* bodies)
{
    __builtin_prefetch(&bodies[c.m_solverBodyIdA], 1);
    __builtin_prefetch(&bodies[c.m_solverBodyIdB], 1);
}

// The change of a row's impulse that meets its target (its speed or its penetration term) from
// the bodies' copies, before the row's bounds, in Bullet's order of terms.
template <class Body>
inline btScalar wanted_impulse(const btSolverConstraint& c, const Body& a, const Body& b, btScalar target,
                               btScalar applied)
{
    btScalar impulse = target - applied * c.m_cfm;
    const btScalar speedA = along(c.m_contactNormal1, a.linear) + along(c.m_relpos1CrossNormal, a.angular);
    const btScalar speedB = along(c.m_contactNormal2, b.linear) + along(c.m_relpos2CrossNormal, b.angular);
    impulse -= speedA * c.m_jacDiagABInv;
    impulse -= speedB * c.m_jacDiagABInv;
    return impulse;
}

template <class Body, class Factors>
inline void apply_row_impulse(const btSolverConstraint& c, Body& a, Body& b, const Factors* factors, btScalar impulse,
                              int plain, int fixed)
{
    apply_impulse(a, factors, c.m_contactNormal1, c.m_angularComponentA, impulse, plain, fixed);
    apply_impulse(b, factors, c.m_contactNormal2, c.m_angularComponentB, impulse, plain, fixed);
}

}  // namespace

void CBulletSolver::solveGroupCacheFriendlySplitImpulseIterations(btCollisionObject** /*bodies*/, int /*numBodies*/,
                                                                  btPersistentManifold** /*manifolds*/,
                                                                  int /*numManifolds*/,
                                                                  btTypedConstraint** /*constraints*/,
                                                                  int /*numConstraints*/,
                                                                  const btContactSolverInfo& info,
                                                                  btIDebugDraw* /*debugDrawer*/)
{
    if (!info.m_splitImpulse || m_tmpSolverContactConstraintPool.size() == 0) {
        return;  // nothing to push (an island of one body without contacts, say)
    }
    CopyBodies(true);
    BodyCopy* const bodies = m_bodies.data();
    const BodyFactors* const factors = m_factors.data();
    const int count = m_tmpSolverContactConstraintPool.size();
    for (int iteration = 0; iteration < info.m_numIterations; ++iteration) {
        btScalar residualSquared = 0;
        for (int j = 0; j < count; ++j) {
            if (j + kPrefetchRows < count) {
                prefetch_bodies(m_tmpSolverContactConstraintPool[m_orderTmpConstraintPool[j + kPrefetchRows]], bodies);
            }
            const btSolverConstraint& c = m_tmpSolverContactConstraintPool[m_orderTmpConstraintPool[j]];
            btScalar impulse = 0;
            if (c.m_rhsPenetration != btScalar(0)) {
                BodyCopy& a = bodies[c.m_solverBodyIdA];
                BodyCopy& b = bodies[c.m_solverBodyIdB];
                const btScalar applied = c.m_appliedPushImpulse;
                impulse = wanted_impulse(c, a, b, c.m_rhsPenetration, applied);
                const btScalar sum = applied + impulse;
                const bool clamped = sum < c.m_lowerLimit;
                impulse = clamped ? c.m_lowerLimit - applied : impulse;
                c.m_appliedPushImpulse = clamped ? c.m_lowerLimit : sum;
                apply_row_impulse(c, a, b, factors, impulse, kPlain, kFixed);
            }
            const btScalar residual = impulse * (btScalar(1.) / c.m_jacDiagABInv);
            residualSquared = btMax(residualSquared, residual * residual);
        }
        if (residualSquared <= info.m_leastSquaresResidualThreshold || iteration >= info.m_numIterations - 1) {
            break;
        }
    }
    WriteBackBodies(true);
}

btScalar CBulletSolver::solveGroupCacheFriendlyIterations(btCollisionObject** bodies, int numBodies,
                                                          btPersistentManifold** manifolds, int numManifolds,
                                                          btTypedConstraint** constraints, int numConstraints,
                                                          const btContactSolverInfo& info, btIDebugDraw* debugDrawer)
{
    // (Only joint rows ask for more iterations than the solver's own: these islands take Bullet's.)
    if (numConstraints > 0 || m_tmpSolverNonContactConstraintPool.size() > 0 ||
        m_tmpSolverContactRollingFrictionConstraintPool.size() > 0 ||
        (info.m_solverMode & (SOLVER_RANDMIZE_ORDER | SOLVER_INTERLEAVE_CONTACT_AND_FRICTION_CONSTRAINTS)) != 0) {
        return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyIterations(
            bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debugDrawer);
    }
    solveGroupCacheFriendlySplitImpulseIterations(bodies, numBodies, manifolds, numManifolds, constraints,
                                                  numConstraints, info, debugDrawer);

    // Bullet's iterations over contact rows and then friction rows, the friction of a point
    // bounded by its contact row's impulse so far.
    const int contacts = m_tmpSolverContactConstraintPool.size();
    const int frictions = m_tmpSolverContactFrictionConstraintPool.size();
    const bool anyRows = contacts + frictions > 0;
    if (anyRows) {
        CopyBodies(false);
    }
    BodyCopy* const copies = m_bodies.data();
    const BodyFactors* const factors = m_factors.data();
    const auto solve_row = [copies, factors](const btSolverConstraint& c, bool upper) {
        BodyCopy& a = copies[c.m_solverBodyIdA];
        BodyCopy& b = copies[c.m_solverBodyIdB];
        const btScalar applied = c.m_appliedImpulse;
        btScalar impulse = wanted_impulse(c, a, b, c.m_rhs, applied);
        const btScalar sum = applied + impulse;
        if (sum < c.m_lowerLimit) {
            impulse = c.m_lowerLimit - applied;
            c.m_appliedImpulse = c.m_lowerLimit;
        } else if (upper && sum > c.m_upperLimit) {
            impulse = c.m_upperLimit - applied;
            c.m_appliedImpulse = c.m_upperLimit;
        } else {
            c.m_appliedImpulse = sum;
        }
        apply_row_impulse(c, a, b, factors, impulse, kPlain, kFixed);
        return impulse * (btScalar(1.) / c.m_jacDiagABInv);
    };
    const int iterations = info.m_numIterations;
    for (int iteration = 0; iteration < iterations; ++iteration) {
        btScalar residualSquared = 0;
        for (int j = 0; j < contacts; ++j) {
            if (j + kPrefetchRows < contacts) {
                prefetch_bodies(m_tmpSolverContactConstraintPool[m_orderTmpConstraintPool[j + kPrefetchRows]], copies);
            }
            const btScalar residual = solve_row(m_tmpSolverContactConstraintPool[m_orderTmpConstraintPool[j]], false);
            residualSquared = btMax(residualSquared, residual * residual);
        }
        for (int j = 0; j < frictions; ++j) {
            if (j + kPrefetchRows < frictions) {
                prefetch_bodies(m_tmpSolverContactFrictionConstraintPool[m_orderFrictionConstraintPool[j + kPrefetchRows]],
                                copies);
            }
            btSolverConstraint& c = m_tmpSolverContactFrictionConstraintPool[m_orderFrictionConstraintPool[j]];
            const btScalar total = m_tmpSolverContactConstraintPool[c.m_frictionIndex].m_appliedImpulse;
            if (total > btScalar(0)) {
                c.m_lowerLimit = -(c.m_friction * total);
                c.m_upperLimit = c.m_friction * total;
                const btScalar residual = solve_row(c, true);
                residualSquared = btMax(residualSquared, residual * residual);
            }
        }
        m_leastSquaresResidual = residualSquared;
        if (residualSquared <= info.m_leastSquaresResidualThreshold || iteration >= iterations - 1) {
            m_analyticsData.m_numSolverCalls++;
            m_analyticsData.m_numIterationsUsed = iteration + 1;
            m_analyticsData.m_islandId = numBodies > 0 ? bodies[0]->getCompanionId() : -2;
            m_analyticsData.m_numBodies = numBodies;
            m_analyticsData.m_numContactManifolds = numManifolds;
            m_analyticsData.m_remainingLeastSquaresResidual = residualSquared;
            break;
        }
    }
    if (anyRows) {
        WriteBackBodies(false);
    }
    return 0;
}
