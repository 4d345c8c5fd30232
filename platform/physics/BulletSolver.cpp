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
    // Bullet sets the restitution of a point predicted from a swept sphere to 0, yet that is the
    // point where a fast body meets the surface; every point gets the pair's product.
    for (int m = 0; m < count; ++m) {
        btPersistentManifold* manifold = manifolds[m];
        const double e = manifold->getBody0()->getRestitution() * manifold->getBody1()->getRestitution();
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
        const double gap = point->getDistance() + info.m_linearSlop;
        const double e = point->m_combinedRestitution;
        if (gap <= 0.0 || e <= 0.0) {
            continue;  // touching points and dead pairs: Bullet's own rule is sound
        }
        const btSolverBody& a = m_tmpSolverBodyPool[c.m_solverBodyIdA];
        const btSolverBody& b = m_tmpSolverBodyPool[c.m_solverBodyIdB];
        const double approach = -separating_speed(c, a, b, false);
        if (approach < info.m_restitutionVelocityThreshold) {
            continue;  // no restitution: Bullet's target is the plain gap rule
        }
        const double moved = separating_speed(c, a, b, true);
        double target = -gap / h;  // not reached in this step: close no more than the gap
        if (-moved * h > gap) {
            // Reached: leave with e^2 of the energy at the surface, v^2 + 2 a gap (a being the
            // pull of this step's forces towards it), less the energy of the gap not crossed.
            const double pull = (moved + approach) / -h;
            const double leave = e * e * approach * approach - 2.0 * (1.0 - e * e) * pull * gap;
            target = std::sqrt(std::max(0.0, leave));
        }
        c.m_rhs = (target - moved) * c.m_jacDiagABInv;
    }
}
