#include "platform/physics/BulletSolver.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletDynamics/ConstraintSolver/btTypedConstraint.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "platform/physics/BulletKitSettings.h"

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

// Speed along a friction row as Bullet's friction setup reads it: the velocities after this step's
// forces, the turns before the torques'.
double separating_speed_without_torque(const btSolverConstraint& c, const btSolverBody& a, const btSolverBody& b)
{
    const btVector3 va = a.m_originalBody ? a.m_linearVelocity + a.m_externalForceImpulse : btVector3(0.0, 0.0, 0.0);
    const btVector3 wa = a.m_originalBody ? a.m_angularVelocity : btVector3(0.0, 0.0, 0.0);
    const btVector3 vb = b.m_originalBody ? b.m_linearVelocity + b.m_externalForceImpulse : btVector3(0.0, 0.0, 0.0);
    const btVector3 wb = b.m_originalBody ? b.m_angularVelocity : btVector3(0.0, 0.0, 0.0);
    return c.m_contactNormal1.dot(va) + c.m_relpos1CrossNormal.dot(wa) + c.m_contactNormal2.dot(vb) +
           c.m_relpos2CrossNormal.dot(wb);
}

// The friction a contact point carried in the step before, as a vector across its normal (kept as
// its components along Bullet's plane axes of the normal).
btVector3 carried_friction(const btManifoldPoint& point)
{
    btVector3 across[2];
    btPlaneSpace1(point.m_normalWorldOnB, across[0], across[1]);
    return across[0] * point.m_appliedImpulseLateral1 + across[1] * point.m_appliedImpulseLateral2;
}

// The direction of a friction row (its first body's, when it has one).
btVector3 row_direction(const btSolverConstraint& row)
{
    return row.m_contactNormal1.fuzzyZero() ? -row.m_contactNormal2 : row.m_contactNormal1;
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
        const double moved =
            separating_speed(c, m_tmpSolverBodyPool[c.m_solverBodyIdA], m_tmpSolverBodyPool[c.m_solverBodyIdB], true);
        if (gap < 0.0 && moved * h >= -gap) {
            c.m_rhsPenetration = 0.0;  // they leave the overlap in this step by themselves
        }
    }
    // Each manifold's rows, one after another: its face, which bounces as one, and which holds a
    // load sideways as one.
    m_faceHolds.assign(static_cast<std::size_t>(m_tmpSolverContactConstraintPool.size()), 0);
    int row = first;
    const int rowsEnd = m_tmpSolverContactConstraintPool.size();
    for (int m = 0; m < count && row < rowsEnd; ++m) {
        const btPersistentManifold* manifold = manifolds[m];
        const int pointCount = manifold->getNumContacts();
        if (pointCount == 0) {
            continue;
        }
        const btManifoldPoint* points0 = &manifold->getContactPoint(0);
        int rows = 0;
        while (row + rows < rowsEnd) {
            const auto* point =
                static_cast<const btManifoldPoint*>(m_tmpSolverContactConstraintPool[row + rows].m_originalContactPoint);
            if (point < points0 || point >= points0 + pointCount) {
                break;
            }
            ++rows;
        }
        if (rows == 0) {
            continue;  // a manifold the solver left out (between two bodies that cannot move)
        }
        const double e = points0->m_combinedRestitution;
        if (e > 0.0) {
            BounceFace(row, rows, e, info);
        }
        if (FaceHolds(row, rows)) {
            std::fill_n(m_faceHolds.begin() + row, rows, 1);
        }
        row += rows;
    }
    // A point under a load holds it with two friction rows; every row starts from the friction its
    // point carried.
    m_secondRows.assign(static_cast<std::size_t>(m_tmpSolverContactConstraintPool.size()), -1);
    if ((info.m_solverMode & SOLVER_USE_2_FRICTION_DIRECTIONS) == 0) {
        for (int i = first; i < m_tmpSolverContactConstraintPool.size(); ++i) {
            HoldUnderLoad(i, info);
            StartFriction(i, info);
        }
    }
}

namespace {

// The most points of a face (a contact manifold) that bounce together.
constexpr int kFacePoints = 4;

// The speed change at row `i` that an impulse of one along row `j` gives (the same two bodies),
// as Bullet's rows apply impulses to its solver bodies.
double coupling(const btSolverConstraint& i, const btSolverConstraint& j, const btSolverBody& a, const btSolverBody& b)
{
    double k = 0.0;
    if (a.m_originalBody) {
        k += i.m_contactNormal1.dot(j.m_contactNormal1 * a.m_invMass * a.m_linearFactor) +
             i.m_relpos1CrossNormal.dot(j.m_angularComponentA * a.m_angularFactor);
    }
    if (b.m_originalBody) {
        k += i.m_contactNormal2.dot(j.m_contactNormal2 * b.m_invMass * b.m_linearFactor) +
             i.m_relpos2CrossNormal.dot(j.m_angularComponentB * b.m_angularFactor);
    }
    return k;
}

// The pushes (none negative) that give the points the speed changes `wanted`, `coupled` being
// the speed change at each point per unit push at each: the active points' system solved with a
// tiny regularisation, which picks the evenest of the pushes that do it (a face of four points has
// one way to share a push among them that changes no speed); a point that would pull is let go
// and the rest solved again. False when none pushes.
bool solve_pushes(const double (&coupled)[kFacePoints][kFacePoints], const double (&wanted)[kFacePoints], int n,
                  double (&push)[kFacePoints])
{
    bool active[kFacePoints];
    for (int i = 0; i < n; ++i) {
        active[i] = wanted[i] > 0.0;
    }
    double scale = 0.0;
    for (int i = 0; i < n; ++i) {
        scale = std::max(scale, coupled[i][i]);
    }
    for (int round = 0; round < n; ++round) {
        int index[kFacePoints];
        int m = 0;
        for (int i = 0; i < n; ++i) {
            push[i] = 0.0;
            if (active[i]) {
                index[m++] = i;
            }
        }
        if (m == 0 || !(scale > 0.0)) {
            return false;
        }
        double system[kFacePoints][kFacePoints + 1];
        for (int r = 0; r < m; ++r) {
            for (int c = 0; c < m; ++c) {
                system[r][c] = coupled[index[r]][index[c]] + (r == c ? 1e-9 * scale : 0.0);
            }
            system[r][m] = wanted[index[r]];
        }
        for (int col = 0; col < m; ++col) {
            int pivot = col;
            for (int r = col + 1; r < m; ++r) {
                if (std::fabs(system[r][col]) > std::fabs(system[pivot][col])) {
                    pivot = r;
                }
            }
            std::swap(system[col], system[pivot]);
            if (!(std::fabs(system[col][col]) > 0.0)) {
                return false;
            }
            for (int r = col + 1; r < m; ++r) {
                const double f = system[r][col] / system[col][col];
                for (int c = col; c <= m; ++c) {
                    system[r][c] -= f * system[col][c];
                }
            }
        }
        double solved[kFacePoints];
        for (int r = m - 1; r >= 0; --r) {
            double v = system[r][m];
            for (int c = r + 1; c < m; ++c) {
                v -= system[r][c] * solved[c];
            }
            solved[r] = v / system[r][r];
        }
        bool pulls = false;
        for (int r = 0; r < m; ++r) {
            push[index[r]] = solved[r];
            if (solved[r] < 0.0) {
                active[index[r]] = false;
                pulls = true;
            }
        }
        if (!pulls) {
            return true;
        }
    }
    return false;
}

}  // namespace

void CBulletSolver::BounceFace(int first, int rows, double restitution, const btContactSolverInfo& info)
{
    const double h = info.m_timeStep;
    const btSolverConstraint& c0 = m_tmpSolverContactConstraintPool[first];
    btSolverBody& a = m_tmpSolverBodyPool[c0.m_solverBodyIdA];
    btSolverBody& b = m_tmpSolverBodyPool[c0.m_solverBodyIdB];
    const int n = std::min(rows, kFacePoints);
    // Each point's gap and speeds; the face's middle has their mean (they vary linearly over a
    // flat face).
    double gap[kFacePoints], moved[kFacePoints], approach[kFacePoints];
    double middleGap = 0.0, middleMoved = 0.0, middleApproach = 0.0;
    for (int i = 0; i < n; ++i) {
        const btSolverConstraint& c = m_tmpSolverContactConstraintPool[first + i];
        gap[i] = static_cast<const btManifoldPoint*>(c.m_originalContactPoint)->getDistance() + info.m_linearSlop;
        moved[i] = separating_speed(c, a, b, true);
        approach[i] = -separating_speed(c, a, b, false);
        middleGap += gap[i] / n;
        middleMoved += moved[i] / n;
        middleApproach += approach[i] / n;
    }
    // The face bounces as one: when its middle meets the surface fast enough within the step (or
    // lies inside it), every point of it leaves with the energy rule below; otherwise none does.
    const bool reached = middleGap <= 0.0 || -middleMoved * h > middleGap;
    double change[kFacePoints];  // the speed change each point needs
    bool bounces = rows == n && middleApproach >= info.m_restitutionVelocityThreshold && reached;
    for (int i = 0; bounces && i < n; ++i) {
        // Leave with e^2 of the energy at the surface, v^2 + 2 a gap (a being the pull of this
        // step's forces towards it), less the energy of the gap not crossed; from inside the
        // surface the overlap counts the other way.
        const double e = restitution;
        const double pull = (moved[i] + approach[i]) / -h;
        const double leave = e * e * approach[i] * approach[i] - 2.0 * (1.0 - e * e) * pull * gap[i];
        change[i] = std::sqrt(std::max(0.0, leave)) - moved[i];
    }
    double push[kFacePoints] = {};
    if (bounces) {
        // The points' pushes that give every point its speed at once (Newton's rule at each point
        // of the face together), none pulling: solved exactly, where the solver's passes left what
        // they could not balance in the bounce (a nearly level face bounced off whichever points
        // they took first, and an elastic cylinder gained 0.43 mm of height a minute).
        double coupled[kFacePoints][kFacePoints];
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                coupled[i][j] = coupling(m_tmpSolverContactConstraintPool[first + i],
                                         m_tmpSolverContactConstraintPool[first + j], a, b);
            }
        }
        bounces = solve_pushes(coupled, change, n, push);
    }
    if (!bounces) {
        // No bounce: Bullet's own target without its restitution (the plain gap rule).
        for (int i = first; i < first + rows; ++i) {
            btSolverConstraint& c = m_tmpSolverContactConstraintPool[i];
            const double pointGap =
                static_cast<const btManifoldPoint*>(c.m_originalContactPoint)->getDistance() + info.m_linearSlop;
            c.m_rhs = (-separating_speed(c, a, b, true) - std::max(pointGap, 0.0) / h) * c.m_jacDiagABInv;
        }
        return;
    }
    for (int i = 0; i < n; ++i) {
        btSolverConstraint& c = m_tmpSolverContactConstraintPool[first + i];
        double gained = 0.0;  // the point's speed change from all the pushes
        for (int j = 0; j < n; ++j) {
            gained += coupling(c, m_tmpSolverContactConstraintPool[first + j], a, b) * push[j];
        }
        // The rows hold the speeds the pushes give the points, and push no overlap apart.
        c.m_rhs = gained * c.m_jacDiagABInv;
        c.m_rhsPenetration = 0.0;
    }
    for (int i = 0; i < n; ++i) {
        btSolverConstraint& c = m_tmpSolverContactConstraintPool[first + i];
        c.m_appliedImpulse += push[i];
        a.internalApplyImpulse(c.m_contactNormal1 * a.internalGetInvMass(), c.m_angularComponentA, push[i]);
        b.internalApplyImpulse(c.m_contactNormal2 * b.internalGetInvMass(), c.m_angularComponentB, push[i]);
    }
}

bool CBulletSolver::FaceHolds(int first, int rows) const
{
    btVector3 held(0.0, 0.0, 0.0);
    double reach = 0.0;
    for (int i = first; i < first + rows; ++i) {
        const auto* point =
            static_cast<const btManifoldPoint*>(m_tmpSolverContactConstraintPool[i].m_originalContactPoint);
        held += carried_friction(*point);
        reach += point->m_combinedFriction * point->getAppliedImpulse();
    }
    return reach > 0.0 && held.length() > kHeldShare * reach;
}

void CBulletSolver::HoldUnderLoad(int contact, const btContactSolverInfo& info)
{
    const btSolverConstraint& c0 = m_tmpSolverContactConstraintPool[contact];
    btSolverConstraint& c = m_tmpSolverContactFrictionConstraintPool[c0.m_frictionIndex];
    const btSolverBody& a = m_tmpSolverBodyPool[c0.m_solverBodyIdA];
    const btSolverBody& b = m_tmpSolverBodyPool[c0.m_solverBodyIdB];
    const auto* point = static_cast<const btManifoldPoint*>(c0.m_originalContactPoint);
    const btVector3& normal = point->m_normalWorldOnB;
    // The lever arms Bullet's rows take for the point.
    const btVector3 relA = point->getPositionWorldOnA() - a.getWorldTransform().getOrigin();
    const btVector3 relB = point->getPositionWorldOnB() - b.getWorldTransform().getOrigin();
    // How fast the point slides at the start of the step, as Bullet's friction setup reads it.
    btVector3 slide(0.0, 0.0, 0.0);
    if (a.m_originalBody) {
        slide += a.m_linearVelocity + a.m_externalForceImpulse + a.m_angularVelocity.cross(relA);
    }
    if (b.m_originalBody) {
        slide -= b.m_linearVelocity + b.m_externalForceImpulse + b.m_angularVelocity.cross(relB);
    }
    slide -= normal * normal.dot(slide);
    btVector3 across[2];
    btPlaneSpace1(normal, across[0], across[1]);
    const btVector3 held = carried_friction(*point);
    const double reach = point->m_combinedFriction * point->getAppliedImpulse();
    // A point that pushed nothing in the step before keeps Bullet's one row along its slide, and so
    // does one whose face held nothing sideways, sliding or at rest holding (next to) nothing
    // itself: two rows at every point of a tall stack asked more of the solver's iterations than
    // they gave. A point at rest under a load, or creeping on a face that holds one, holds with two
    // rows, so that it holds whichever way the load and the solver's leftovers turn: at rest
    // across its normal, creeping along its slide (Bullet's row) and across it. A point sliding
    // faster keeps Bullet's one row against its slide, where its friction acts.
    const bool sliding = slide.length2() > kSlideSpeed * kSlideSpeed;
    const bool faceHolds = m_faceHolds[static_cast<std::size_t>(contact)] != 0;
    const bool creeping = slide.length2() < kCreepSpeed * kCreepSpeed;
    const bool holds = sliding ? faceHolds && creeping : faceHolds || held.length() > kHeldShare * reach;
    if (!(reach > 0.0) || !holds) {
        return;
    }
    btVector3 secondWay = across[1];
    if (sliding) {
        secondWay = row_direction(c).cross(normal).normalized();
    } else {
        SetUpFriction(c, across[0], relA, relB, info);
    }
    // (Growing the pool may move its rows, the first among them.)
    const btSolverConstraint first = c;
    btSolverConstraint& second = m_tmpSolverContactFrictionConstraintPool.expandNonInitializing();
    second = first;
    SetUpFriction(second, secondWay, relA, relB, info);
    m_secondRows[static_cast<std::size_t>(contact)] = m_tmpSolverContactFrictionConstraintPool.size() - 1;
}

void CBulletSolver::StartFriction(int contact, const btContactSolverInfo& info)
{
    const btSolverConstraint& c0 = m_tmpSolverContactConstraintPool[contact];
    btSolverBody& a = m_tmpSolverBodyPool[c0.m_solverBodyIdA];
    btSolverBody& b = m_tmpSolverBodyPool[c0.m_solverBodyIdB];
    const auto* point = static_cast<const btManifoldPoint*>(c0.m_originalContactPoint);
    const btVector3 held = carried_friction(*point);
    const double warm = (info.m_solverMode & SOLVER_USE_WARMSTARTING) != 0 ? kFrictionStart : 0.0;
    const int rows[2] = {c0.m_frictionIndex, m_secondRows[static_cast<std::size_t>(contact)]};
    for (const int r : rows) {
        if (r < 0) {
            continue;
        }
        btSolverConstraint& row = m_tmpSolverContactFrictionConstraintPool[r];
        // Whatever start the row has (Bullet gives its rows none) is replaced by the carried
        // friction along the row's way.
        const btScalar start = warm * held.dot(row_direction(row));
        const btScalar change = start - row.m_appliedImpulse;
        if (change != btScalar(0)) {
            row.m_appliedImpulse = start;
            a.internalApplyImpulse(row.m_contactNormal1 * a.internalGetInvMass(), row.m_angularComponentA, change);
            b.internalApplyImpulse(row.m_contactNormal2 * b.internalGetInvMass(), row.m_angularComponentB, change);
        }
    }
}

void CBulletSolver::SetUpFriction(btSolverConstraint& c, const btVector3& direction, const btVector3& relA,
                                  const btVector3& relB, const btContactSolverInfo& info)
{
    const btSolverBody& a = m_tmpSolverBodyPool[c.m_solverBodyIdA];
    const btSolverBody& b = m_tmpSolverBodyPool[c.m_solverBodyIdB];
    btRigidBody* bodyA = a.m_originalBody;
    btRigidBody* bodyB = b.m_originalBody;
    // As Bullet sets up a point's friction row, along that direction.
    if (bodyA) {
        c.m_contactNormal1 = direction;
        c.m_relpos1CrossNormal = relA.cross(direction);
        c.m_angularComponentA = bodyA->getInvInertiaTensorWorld() * c.m_relpos1CrossNormal * bodyA->getAngularFactor();
    }
    if (bodyB) {
        c.m_contactNormal2 = -direction;
        c.m_relpos2CrossNormal = relB.cross(-direction);
        c.m_angularComponentB = bodyB->getInvInertiaTensorWorld() * c.m_relpos2CrossNormal * bodyB->getAngularFactor();
    }
    double denominator = 0.0;
    if (bodyA) {
        denominator += bodyA->getInvMass() + direction.dot(c.m_angularComponentA.cross(relA));
    }
    if (bodyB) {
        denominator += bodyB->getInvMass() + direction.dot((-c.m_angularComponentB).cross(relB));
    }
    c.m_jacDiagABInv = info.m_sor / denominator;
    c.m_rhs = -separating_speed_without_torque(c, a, b) * c.m_jacDiagABInv;
}

btScalar CBulletSolver::solveGroupCacheFriendlyFinish(btCollisionObject** bodies, int numBodies,
                                                      const btContactSolverInfo& info)
{
    // Each point keeps the friction it carried, as a vector across its normal (Bullet keeps the
    // size along the row's direction, which the next step chooses afresh).
    m_carried.clear();
    if ((info.m_solverMode & SOLVER_USE_2_FRICTION_DIRECTIONS) == 0) {
        for (int i = 0; i < m_tmpSolverContactConstraintPool.size(); ++i) {
            const btSolverConstraint& contact = m_tmpSolverContactConstraintPool[i];
            auto* point = static_cast<btManifoldPoint*>(contact.m_originalContactPoint);
            const btSolverConstraint& friction = m_tmpSolverContactFrictionConstraintPool[contact.m_frictionIndex];
            btVector3 carried = row_direction(friction) * friction.m_appliedImpulse;
            const int second = m_secondRows[static_cast<std::size_t>(i)];
            if (second >= 0) {
                const btSolverConstraint& other = m_tmpSolverContactFrictionConstraintPool[second];
                carried += row_direction(other) * other.m_appliedImpulse;
            }
            btVector3 across[2];
            btPlaneSpace1(point->m_normalWorldOnB, across[0], across[1]);
            m_carried.push_back({point, carried.dot(across[0]), carried.dot(across[1])});
        }
    }
    const btScalar result = btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyFinish(bodies, numBodies, info);
    for (const Carried& c : m_carried) {
        c.point->m_appliedImpulseLateral1 = c.first;
        c.point->m_appliedImpulseLateral2 = c.second;
    }
    return result;
}

bool CBulletSolver::TakesOwnPasses(const btContactSolverInfo& info) const
{
    return m_tmpSolverContactRollingFrictionConstraintPool.size() == 0 &&
           (info.m_solverMode & (SOLVER_RANDMIZE_ORDER | SOLVER_INTERLEAVE_CONTACT_AND_FRICTION_CONSTRAINTS)) == 0;
}

BulletIslandRows CBulletSolver::IslandRows()
{
    BulletIslandRows rows;
    rows.contacts = &m_tmpSolverContactConstraintPool;
    rows.joints = &m_tmpSolverNonContactConstraintPool;
    rows.frictions = &m_tmpSolverContactFrictionConstraintPool;
    rows.contactOrder = &m_orderTmpConstraintPool;
    rows.jointOrder = &m_orderNonContactConstraintPool;
    rows.frictionOrder = &m_orderFrictionConstraintPool;
    return rows;
}

namespace {

// A side's vector of a row (side 0 the first body's), whose axes lie a pair apart.
btScalar along(const btScalar (*a)[2], int side, const btScalar* b)
{
    return a[0][side] * b[0] + a[1][side] * b[1] + a[2][side] * b[2];
}

void copy_vector(btScalar (*to)[2], int side, const btVector3& from)
{
    to[0][side] = from[0];
    to[1][side] = from[1];
    to[2][side] = from[2];
}

// How far ahead of the run it solves a sweep asks for the bodies of a run.
constexpr int kPrefetchRuns = 4;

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

void CBulletSolver::CopyRows(bool push)
{
    // A fixed body's copy holds still through the passes, so its side of a row's speed is the
    // same every time: worked out here once, as the row would work it out.
    auto fixedTerms = [this](RowCopy& r) {
        const BodyCopy& a = m_bodies[static_cast<std::size_t>(r.bodyA)];
        const BodyCopy& b = m_bodies[static_cast<std::size_t>(r.bodyB)];
        if (a.factors == kFixed) {
            r.fixed[0] = (along(r.normal, 0, a.linear) + along(r.cross, 0, a.angular)) * r.jacDiagABInv;
        }
        if (b.factors == kFixed) {
            r.fixed[1] = (along(r.normal, 1, b.linear) + along(r.cross, 1, b.angular)) * r.jacDiagABInv;
        }
    };
    auto copy = [this, push, &fixedTerms](const btSolverConstraint& c, RowCopy& r) {
        copy_vector(r.normal, 0, c.m_contactNormal1);
        copy_vector(r.cross, 0, c.m_relpos1CrossNormal);
        copy_vector(r.angular, 0, c.m_angularComponentA);
        copy_vector(r.normal, 1, c.m_contactNormal2);
        copy_vector(r.cross, 1, c.m_relpos2CrossNormal);
        copy_vector(r.angular, 1, c.m_angularComponentB);
        r.target = push ? c.m_rhsPenetration : c.m_rhs;
        r.cfm = c.m_cfm;
        r.jacDiagABInv = c.m_jacDiagABInv;
        r.inverseJacDiag = btScalar(1.) / c.m_jacDiagABInv;
        r.lower = c.m_lowerLimit;
        r.upper = c.m_upperLimit;
        r.applied = push ? c.m_appliedPushImpulse : c.m_appliedImpulse;
        r.friction = c.m_friction;
        r.bodyA = c.m_solverBodyIdA;
        r.bodyB = c.m_solverBodyIdB;
        const BodyCopy& a = m_bodies[static_cast<std::size_t>(r.bodyA)];
        const BodyCopy& b = m_bodies[static_cast<std::size_t>(r.bodyB)];
        fixedTerms(r);
        for (int k = 0; k < 3; ++k) {
            r.scaledNormal[k][0] = r.normal[k][0] * a.invMass;
            r.scaledNormal[k][1] = r.normal[k][1] * b.invMass;
        }
        r.contact = c.m_overrideNumSolverIterations;
    };
    auto copyAll = [&copy](const btConstraintArray& pool, const btAlignedObjectArray<int>& order,
                           std::vector<RowCopy>& rows, std::vector<RowRun>& runs) {
        rows.resize(static_cast<std::size_t>(pool.size()));
        runs.clear();
        for (int j = 0; j < pool.size(); ++j) {
            RowCopy& r = rows[static_cast<std::size_t>(j)];
            copy(pool[order[j]], r);
            const bool sameBodies = j > 0 && rows[static_cast<std::size_t>(j - 1)].bodyA == r.bodyA &&
                                    rows[static_cast<std::size_t>(j - 1)].bodyB == r.bodyB;
            if (sameBodies) {
                runs.back().end = j + 1;
            } else {
                runs.push_back({j, j + 1});
            }
        }
    };
    if (!push && m_contactsCopied) {
        // The push passes' copies of the contact rows serve the velocity passes too, but for
        // what differs between them.
        for (int j = 0; j < m_tmpSolverContactConstraintPool.size(); ++j) {
            const btSolverConstraint& c = m_tmpSolverContactConstraintPool[m_orderTmpConstraintPool[j]];
            RowCopy& r = m_contactRows[static_cast<std::size_t>(j)];
            r.target = c.m_rhs;
            r.applied = c.m_appliedImpulse;
            fixedTerms(r);
        }
    } else {
        copyAll(m_tmpSolverContactConstraintPool, m_orderTmpConstraintPool, m_contactRows, m_contactRuns);
        m_contactPlaces.resize(static_cast<std::size_t>(m_tmpSolverContactConstraintPool.size()));
        for (int j = 0; j < m_tmpSolverContactConstraintPool.size(); ++j) {
            m_contactPlaces[static_cast<std::size_t>(m_orderTmpConstraintPool[j])] = j;
        }
    }
    m_contactsCopied = push;
    if (push) {
        return;
    }
    copyAll(m_tmpSolverContactFrictionConstraintPool, m_orderFrictionConstraintPool, m_frictionRows, m_frictionRuns);
    m_frictionPlaces.resize(static_cast<std::size_t>(m_tmpSolverContactFrictionConstraintPool.size()));
    for (int j = 0; j < m_tmpSolverContactFrictionConstraintPool.size(); ++j) {
        const int row = m_orderFrictionConstraintPool[j];
        m_frictionPlaces[static_cast<std::size_t>(row)] = j;
        m_frictionRows[static_cast<std::size_t>(j)].contact =
            m_contactPlaces[static_cast<std::size_t>(m_tmpSolverContactFrictionConstraintPool[row].m_frictionIndex)];
    }
    for (int j = 0; j < m_tmpSolverContactFrictionConstraintPool.size(); ++j) {
        const int row = m_orderFrictionConstraintPool[j];
        const int contact = m_tmpSolverContactFrictionConstraintPool[row].m_frictionIndex;
        const int firstRow = m_tmpSolverContactConstraintPool[contact].m_frictionIndex;
        m_frictionRows[static_cast<std::size_t>(j)].partner =
            firstRow != row ? m_frictionPlaces[static_cast<std::size_t>(firstRow)] : -1;
    }
    copyAll(m_tmpSolverNonContactConstraintPool, m_orderNonContactConstraintPool, m_jointRows, m_jointRuns);
}

void CBulletSolver::WriteBackRows(bool push)
{
    for (int j = 0; j < m_tmpSolverContactConstraintPool.size(); ++j) {
        btSolverConstraint& c = m_tmpSolverContactConstraintPool[m_orderTmpConstraintPool[j]];
        (push ? c.m_appliedPushImpulse : c.m_appliedImpulse) = m_contactRows[static_cast<std::size_t>(j)].applied;
    }
    if (push) {
        return;
    }
    for (int j = 0; j < m_tmpSolverContactFrictionConstraintPool.size(); ++j) {
        btSolverConstraint& c = m_tmpSolverContactFrictionConstraintPool[m_orderFrictionConstraintPool[j]];
        const RowCopy& r = m_frictionRows[static_cast<std::size_t>(j)];
        c.m_appliedImpulse = r.applied;
        c.m_lowerLimit = r.lower;
        c.m_upperLimit = r.upper;
    }
    for (int j = 0; j < m_tmpSolverNonContactConstraintPool.size(); ++j) {
        m_tmpSolverNonContactConstraintPool[m_orderNonContactConstraintPool[j]].m_appliedImpulse =
            m_jointRows[static_cast<std::size_t>(j)].applied;
    }
}

// The passes' sweeps over the row copies and the body copies, with Bullet's row arithmetic written
// out as Bullet's vector code computes it, so that every rounding is the same (a factor of one
// leaves a product as it is, so a plain body skips its factors to the same bits). A run's two
// bodies are kept at hand from row to row; each kind of body (plain, fixed, with factors) of a
// run's sides gets its own code, so that a row does no work for the fixed body.
class CBulletSolver::CopiedBodies {
public:
    explicit CopiedBodies(CBulletSolver& solver) : m_solver(solver) {}

    btScalar Joints(int iteration, btScalar residualSquared)
    {
        return Sweep<kJoint>(m_solver.m_jointRows, m_solver.m_jointRuns, iteration, residualSquared);
    }
    btScalar Contacts(btScalar residualSquared)
    {
        return Sweep<kContact>(m_solver.m_contactRows, m_solver.m_contactRuns, 0, residualSquared);
    }
    btScalar Frictions(btScalar residualSquared)
    {
        return Sweep<kFriction>(m_solver.m_frictionRows, m_solver.m_frictionRuns, 0, residualSquared);
    }
    btScalar Pushes(btScalar residualSquared)
    {
        return Sweep<kPush>(m_solver.m_contactRows, m_solver.m_contactRuns, 0, residualSquared);
    }
    void TakeBackFriction()
    {
        for (const int place : m_solver.m_frictionPlaces) {
            RowCopy& row = m_solver.m_frictionRows[static_cast<std::size_t>(place)];
            if (!(m_solver.m_contactRows[static_cast<std::size_t>(row.contact)].applied > btScalar(0)) &&
                row.applied != btScalar(0)) {
                row.lower = 0;
                row.upper = 0;
                BodyCopy& a = m_solver.m_bodies[static_cast<std::size_t>(row.bodyA)];
                BodyCopy& b = m_solver.m_bodies[static_cast<std::size_t>(row.bodyB)];
                SolveRow<kContact, kAny, kAny>(row, a, b);
            }
        }
    }

private:
    enum Kind { kContact, kFriction, kJoint, kPush };
    enum Side { kPlainSide, kFixedSide, kFactorSide, kAny };

    template <int kind>
    btScalar Sweep(std::vector<RowCopy>& rows, const std::vector<RowRun>& runs, int iteration,
                   btScalar residualSquared)
    {
        BodyCopy* bodies = m_solver.m_bodies.data();
        const std::size_t count = runs.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (i + kPrefetchRuns < count) {
                const RowCopy& ahead = rows[static_cast<std::size_t>(runs[i + kPrefetchRuns].begin)];
                __builtin_prefetch(&bodies[ahead.bodyA], 1);
                __builtin_prefetch(&bodies[ahead.bodyB], 1);
            }
            const RowRun& run = runs[i];
            RowCopy* first = &rows[static_cast<std::size_t>(run.begin)];
            RowCopy* end = &rows[static_cast<std::size_t>(run.end)];
            BodyCopy& a = bodies[first->bodyA];
            BodyCopy& b = bodies[first->bodyB];
            if (&a == &b) {
                residualSquared = SolveRun<kind, kAny, kAny>(first, end, a, b, iteration, residualSquared);
                continue;
            }
            switch (side(a) * 3 + side(b)) {
            case kPlainSide * 3 + kPlainSide:
                residualSquared = HeldPlainRun<kind>(first, end, a, b, iteration, residualSquared);
                break;
            case kPlainSide * 3 + kFixedSide:
                residualSquared = HeldRun<kind, kPlainSide, kFixedSide>(first, end, a, b, iteration, residualSquared);
                break;
            case kFixedSide * 3 + kPlainSide:
                residualSquared = HeldRun<kind, kFixedSide, kPlainSide>(first, end, a, b, iteration, residualSquared);
                break;
            default:
                residualSquared = HeldRun<kind, kAny, kAny>(first, end, a, b, iteration, residualSquared);
                break;
            }
        }
        return residualSquared;
    }

    static int side(const BodyCopy& body)
    {
        return body.factors == kPlain ? kPlainSide : body.factors == kFixed ? kFixedSide : kFactorSide;
    }

    // A run on two plain bodies, both sides at once: each body's value of an axis, the first's and
    // the second's, side by side in one register, each pair of them going through the operations
    // the row makes on either side alone (products, then sums in Bullet's order), so that each side
    // rounds as before.
    // Whether a sweep of this kind solves the row this iteration: a joint row while it asks for
    // more iterations, a friction row while its contact pushes, bounded by what it pushes so far.
    template <int kind>
    bool Takes(RowCopy& c, [[maybe_unused]] int iteration) const
    {
        if constexpr (kind == kJoint) {
            return iteration < c.contact;
        } else if constexpr (kind == kFriction) {
            const btScalar total = m_solver.m_contactRows[static_cast<std::size_t>(c.contact)].applied;
            if (!(total > btScalar(0))) {
                return false;
            }
            c.lower = -(c.friction * total);
            c.upper = c.friction * total;
        }
        return true;
    }

    template <int kind>
    btScalar HeldPlainRun(RowCopy* first, RowCopy* end, BodyCopy& a, BodyCopy& b, int iteration,
                          btScalar residualSquared)
    {
        static_assert(std::is_same_v<btScalar, double>);
        __m128d linear[3], angular[3];
        for (int k = 0; k < 3; ++k) {
            linear[k] = _mm_set_pd(b.linear[k], a.linear[k]);
            angular[k] = _mm_set_pd(b.angular[k], a.angular[k]);
        }
        for (RowCopy* row = first; row != end; ++row) {
            RowCopy& c = *row;
            if (!Takes<kind>(c, iteration)) {
                continue;
            }
            btScalar impulse = 0;
            if (kind != kPush || c.target != btScalar(0)) {
                const btScalar applied = c.applied;
                impulse = c.target - applied * c.cfm;
                __m128d along = _mm_mul_pd(_mm_load_pd(c.normal[0]), linear[0]);
                along = _mm_add_pd(along, _mm_mul_pd(_mm_load_pd(c.normal[1]), linear[1]));
                along = _mm_add_pd(along, _mm_mul_pd(_mm_load_pd(c.normal[2]), linear[2]));
                __m128d turn = _mm_mul_pd(_mm_load_pd(c.cross[0]), angular[0]);
                turn = _mm_add_pd(turn, _mm_mul_pd(_mm_load_pd(c.cross[1]), angular[1]));
                turn = _mm_add_pd(turn, _mm_mul_pd(_mm_load_pd(c.cross[2]), angular[2]));
                const __m128d terms = _mm_mul_pd(_mm_add_pd(along, turn), _mm_set1_pd(c.jacDiagABInv));
                impulse -= _mm_cvtsd_f64(terms);
                impulse -= _mm_cvtsd_f64(_mm_unpackhi_pd(terms, terms));
                impulse = Bound<kind>(c, applied, impulse);
                auto apply = [&linear, &angular](const RowCopy& r, btScalar along) {
                    const __m128d pushed = _mm_set1_pd(along);
                    for (int k = 0; k < 3; ++k) {
                        linear[k] = _mm_add_pd(linear[k], _mm_mul_pd(_mm_load_pd(r.scaledNormal[k]), pushed));
                    }
                    for (int k = 0; k < 3; ++k) {
                        angular[k] = _mm_add_pd(angular[k], _mm_mul_pd(_mm_load_pd(r.angular[k]), pushed));
                    }
                };
                apply(c, impulse);
                if (kind == kFriction && c.partner >= 0) {
                    RowCopy& first = m_solver.m_frictionRows[static_cast<std::size_t>(c.partner)];
                    btScalar backFirst = 0, backSecond = 0;
                    if (BackWithinReach(first, c, backFirst, backSecond)) {
                        apply(first, backFirst);
                        apply(c, backSecond);
                    }
                }
            }
            const btScalar residual = impulse * c.inverseJacDiag;
            residualSquared = btMax(residualSquared, residual * residual);
        }
        for (int k = 0; k < 3; ++k) {
            _mm_storel_pd(&a.linear[k], linear[k]);
            _mm_storeh_pd(&b.linear[k], linear[k]);
            _mm_storel_pd(&a.angular[k], angular[k]);
            _mm_storeh_pd(&b.angular[k], angular[k]);
        }
        return residualSquared;
    }

    // A run with its bodies' copies at hand (what changes of them), put back after.
    template <int kind, int sideA, int sideB>
    btScalar HeldRun(RowCopy* first, RowCopy* end, BodyCopy& a, BodyCopy& b, int iteration, btScalar residualSquared)
    {
        BodyCopy heldA = a;
        BodyCopy heldB = b;
        residualSquared = SolveRun<kind, sideA, sideB>(first, end, heldA, heldB, iteration, residualSquared);
        if (sideA != kFixedSide) {
            a = heldA;
        }
        if (sideB != kFixedSide) {
            b = heldB;
        }
        return residualSquared;
    }

    template <int kind, int sideA, int sideB>
    btScalar SolveRun(RowCopy* first, RowCopy* end, BodyCopy& a, BodyCopy& b, int iteration, btScalar residualSquared)
    {
        for (RowCopy* row = first; row != end; ++row) {
            RowCopy& c = *row;
            if (!Takes<kind>(c, iteration)) {
                continue;
            }
            const btScalar residual = SolveRow<kind, sideA, sideB>(c, a, b);
            residualSquared = btMax(residualSquared, residual * residual);
        }
        return residualSquared;
    }

    // The row's impulse towards its target within its bounds, applied to the copies; answers the
    // speed change it made.
    template <int kind, int sideA, int sideB>
    btScalar SolveRow(RowCopy& c, BodyCopy& a, BodyCopy& b)
    {
        btScalar impulse = 0;
        if (kind != kPush || c.target != btScalar(0)) {
            const btScalar applied = c.applied;
            impulse = c.target - applied * c.cfm;
            const btScalar termA = Term<sideA>(a, c, 0);
            const btScalar termB = Term<sideB>(b, c, 1);
            impulse -= termA;
            impulse -= termB;
            impulse = Bound<kind>(c, applied, impulse);
            Apply<sideA>(a, c, 0, impulse);
            Apply<sideB>(b, c, 1, impulse);
            if (kind == kFriction && c.partner >= 0) {
                RowCopy& first = m_solver.m_frictionRows[static_cast<std::size_t>(c.partner)];
                btScalar backFirst = 0, backSecond = 0;
                if (BackWithinReach(first, c, backFirst, backSecond)) {
                    Apply<sideA>(a, first, 0, backFirst);
                    Apply<sideB>(b, first, 1, backFirst);
                    Apply<sideA>(a, c, 0, backSecond);
                    Apply<sideB>(b, c, 1, backSecond);
                }
            }
        }
        return impulse * c.inverseJacDiag;
    }

    // A point's two friction rows taken back within their circle of reach, once its second row is
    // solved: the impulses to give along each, when they lay outside it.
    static bool BackWithinReach(RowCopy& first, RowCopy& second, btScalar& backFirst, btScalar& backSecond)
    {
        const btScalar back = friction_pair_share(first.applied, second.applied, second.upper);
        if (back == btScalar(0)) {
            return false;
        }
        backFirst = first.applied * back;
        backSecond = second.applied * back;
        first.applied += backFirst;
        second.applied += backSecond;
        return true;
    }

    // The change of the row's impulse within its bounds (a push has no upper one), the row's
    // impulse set to where it ends, in Bullet's order of tests.
    template <int kind>
    static btScalar Bound(RowCopy& c, btScalar applied, btScalar impulse)
    {
        const btScalar sum = applied + impulse;
        if (sum < c.lower) {
            c.applied = c.lower;
            return c.lower - applied;
        }
        if (kind != kPush && sum > c.upper) {
            c.applied = c.upper;
            return c.upper - applied;
        }
        c.applied = sum;
        return impulse;
    }

    // A side's part of the row's speed, times the row's jacDiagABInv.
    template <int side>
    static btScalar Term(const BodyCopy& body, const RowCopy& c, int index)
    {
        if constexpr (side == kFixedSide) {
            return c.fixed[index];
        } else {
            return (along(c.normal, index, body.linear) + along(c.cross, index, body.angular)) * c.jacDiagABInv;
        }
    }

    template <int side>
    void Apply(BodyCopy& body, const RowCopy& c, int index, btScalar impulse)
    {
        if constexpr (side == kFixedSide) {
            return;
        } else {
            if (side == kPlainSide || body.factors == kPlain) {
                for (int k = 0; k < 3; ++k) {
                    body.linear[k] += c.scaledNormal[k][index] * impulse;
                }
                for (int k = 0; k < 3; ++k) {
                    body.angular[k] += c.angular[k][index] * impulse;
                }
            } else if (body.factors != kFixed) {
                const BodyFactors& f = m_solver.m_factors[static_cast<std::size_t>(body.factors)];
                for (int k = 0; k < 3; ++k) {
                    body.linear[k] += c.normal[k][index] * f.invMass[k] * impulse * f.linearFactor[k];
                }
                for (int k = 0; k < 3; ++k) {
                    body.angular[k] += c.angular[k][index] * (impulse * f.angularFactor[k]);
                }
            }
        }
    }

    CBulletSolver& m_solver;
};

void CBulletSolver::solveGroupCacheFriendlySplitImpulseIterations(btCollisionObject** bodies, int numBodies,
                                                                  btPersistentManifold** manifolds, int numManifolds,
                                                                  btTypedConstraint** constraints, int numConstraints,
                                                                  const btContactSolverInfo& info,
                                                                  btIDebugDraw* debugDrawer)
{
    if (!TakesOwnPasses(info)) {
        btSequentialImpulseConstraintSolver::solveGroupCacheFriendlySplitImpulseIterations(
            bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debugDrawer);
        return;
    }
    if (!info.m_splitImpulse || m_tmpSolverContactConstraintPool.size() == 0) {
        return;  // nothing to push (an island of one body without contacts, say)
    }
    CopyBodies(true);
    CopyRows(true);
    CopiedBodies copies(*this);
    solver_push_passes(copies, info);
    WriteBackRows(true);
    WriteBackBodies(true);
}

btScalar CBulletSolver::solveGroupCacheFriendlyIterations(btCollisionObject** bodies, int numBodies,
                                                          btPersistentManifold** manifolds, int numManifolds,
                                                          btTypedConstraint** constraints, int numConstraints,
                                                          const btContactSolverInfo& info, btIDebugDraw* debugDrawer)
{
    if (!TakesOwnPasses(info)) {
        return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyIterations(
            bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debugDrawer);
    }
    m_contactsCopied = false;
    solveGroupCacheFriendlySplitImpulseIterations(bodies, numBodies, manifolds, numManifolds, constraints,
                                                  numConstraints, info, debugDrawer);
    // (The kit's joints, six-degree joints and the island ties, give all their rows to the pool;
    // Bullet's older joints that solve themselves are not made.)
    const bool anyRows = m_tmpSolverContactConstraintPool.size() + m_tmpSolverContactFrictionConstraintPool.size() +
                             m_tmpSolverNonContactConstraintPool.size() > 0;
    if (anyRows) {
        CopyBodies(false);
    }
    CopyRows(false);
    CopiedBodies copies(*this);
    const int iterations = std::max(m_maxOverrideNumSolverIterations, info.m_numIterations);
    btScalar residualSquared = 0;
    const int used = solver_velocity_passes(copies, info, iterations, residualSquared);
    m_leastSquaresResidual = residualSquared;
    m_analyticsData.m_numSolverCalls++;
    m_analyticsData.m_numIterationsUsed = used;
    m_analyticsData.m_islandId = numBodies > 0 ? bodies[0]->getCompanionId() : -2;
    m_analyticsData.m_numBodies = numBodies;
    m_analyticsData.m_numContactManifolds = numManifolds;
    m_analyticsData.m_remainingLeastSquaresResidual = residualSquared;
    WriteBackRows(false);
    if (anyRows) {
        WriteBackBodies(false);
    }
    return 0;
}
