/*
 * Wraps Bullet's convex-convex algorithm so that its clipped contact points are gathered instead
 * of going straight into the manifold, then thinned before the caller sees them.
 * CBulletHullCreateFunc builds a HullAlgorithm in dispatcher memory. Each processCollision runs
 * the convex algorithm into a PointCollector, which stores the points and passes part numbers on
 * to the caller's result. hull_points_kept then drops non-finite points and reduces the rest to
 * four spread ones, which are added to the caller's result on the manifold the convex algorithm
 * chose.
 */
#include "platform/physics/BulletHullAlgorithm.h"

#include <BulletCollision/BroadphaseCollision/btDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

#include <cmath>
#include <new>
#include <vector>

namespace {

// Takes the points the convex algorithm finds instead of its manifold; the shapes' part numbers
// go on to the caller's result, which takes the points kept.
class PointCollector final : public btManifoldResult {
public:
    PointCollector(btManifoldResult& target, const btCollisionObjectWrapper* body0,
                   const btCollisionObjectWrapper* body1, std::vector<BulletHullPoint>& found)
        : btManifoldResult(body0, body1), m_target(target), m_found(found)
    {
        // Copied so the convex algorithm reports points out to the same distance the caller's
        // result would accept.
        m_closestPointDistanceThreshold = target.m_closestPointDistanceThreshold;
    }

    void setShapeIdentifiersA(int part, int index) override
    {
        btManifoldResult::setShapeIdentifiersA(part, index);
        // Forwarded so the points later added through the caller's result carry the right pieces
        // of a compound.
        m_target.setShapeIdentifiersA(part, index);
    }
    void setShapeIdentifiersB(int part, int index) override
    {
        btManifoldResult::setShapeIdentifiersB(part, index);
        m_target.setShapeIdentifiersB(part, index);
    }
    void addContactPoint(const btVector3& normal, const btVector3& place, btScalar depth) override
    {
        // Only recorded: the manifold gets nothing here, and the caller adds the kept points
        // afterwards.
        m_found.push_back({normal, place, depth});
    }

private:
    btManifoldResult& m_target;
    std::vector<BulletHullPoint>& m_found;
};

class HullAlgorithm final : public btCollisionAlgorithm {
public:
    HullAlgorithm(const btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* body0,
                  const btCollisionObjectWrapper* body1, btConvexPenetrationDepthSolver* penetration)
        : btCollisionAlgorithm(info), m_convex(info.m_manifold, info, body0, body1, penetration, 0, 0)
    {
    }

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& info, btManifoldResult* result) override
    {
        // Reused across calls; cleared so only this call's points are chosen from.
        m_found.clear();
        PointCollector collector(*result, body0, body1, m_found);
        m_convex.processCollision(body0, body1, info, &collector);
        btPersistentManifold* manifold = collector.getPersistentManifold();
        // With no manifold or no points, the caller's result is left untouched for this step.
        if (!manifold || m_found.empty()) {
            return;
        }
        // Must come before addContactPoint, which writes into the result's manifold.
        result->setPersistentManifold(manifold);
        for (int i : hull_points_kept(m_found)) {
            const BulletHullPoint& p = m_found[static_cast<std::size_t>(i)];
            result->addContactPoint(p.normal, p.place, p.depth);
        }
        // Brings the manifold's earlier points up to date with the bodies' current places.
        result->refreshContactPoints();
    }

    btScalar calculateTimeOfImpact(btCollisionObject* body0, btCollisionObject* body1, const btDispatcherInfo& info,
                                   btManifoldResult* result) override
    {
        return m_convex.calculateTimeOfImpact(body0, body1, info, result);
    }

    void getAllContactManifolds(btManifoldArray& manifolds) override { m_convex.getAllContactManifolds(manifolds); }

private:
    btConvexConvexAlgorithm m_convex;
    std::vector<BulletHullPoint> m_found;
};

bool finite(const btVector3& v)
{
    return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z());
}

// Of the given points (more than four), the deepest, then for each further quarter turn about the
// points' middle (in the plane across the normal) the point nearest to it in angle that is not
// taken yet.
std::vector<int> spread_four(const std::vector<BulletHullPoint>& points, const std::vector<int>& given)
{
    const std::size_t n = given.size();
    const auto point = [&](std::size_t j) -> const BulletHullPoint& {
        return points[static_cast<std::size_t>(given[j])];
    };
    // Bullet's depth is negative where shapes overlap, so the smallest depth is the deepest: of
    // -0.002 and -0.005, index of -0.005 wins.
    std::size_t deepest = 0;
    btVector3 middle(0.0, 0.0, 0.0);
    for (std::size_t j = 0; j < n; ++j) {
        middle += point(j).place;
        if (point(j).depth < point(deepest).depth) {
            deepest = j;
        }
    }
    middle /= static_cast<btScalar>(n);
    btVector3 u, v;
    // One frame across the first point's normal serves every point, so their angles compare.
    btPlaneSpace1(point(0).normal, u, v);
    std::vector<double> angle(n);
    for (std::size_t j = 0; j < n; ++j) {
        const btVector3 d = point(j).place - middle;
        angle[j] = std::atan2(d.dot(v), d.dot(u));
    }
    std::vector<int> kept{given[deepest]};
    std::vector<bool> taken(n, false);
    taken[deepest] = true;
    for (int k = 1; k < 4; ++k) {
        // Example: deepest at angle 0.3 wants 0.3+π/2, 0.3+π and 0.3+3π/2. remainder wraps each
        // difference into [-π, π], so a point at -2.9 is 0.057 from 3.44.
        const double wanted = angle[deepest] + k * 0.5 * SIMD_PI;
        double best = 1e30;
        // With more than four points, an untaken one is left in each of the three rounds, and any
        // finite offset beats 1e30. So nearest is always replaced and the four indices differ.
        std::size_t nearest = deepest;
        for (std::size_t j = 0; j < n; ++j) {
            const double off = std::fabs(std::remainder(angle[j] - wanted, 2.0 * SIMD_PI));
            if (!taken[j] && off < best) {
                best = off;
                nearest = j;
            }
        }
        taken[nearest] = true;
        kept.push_back(given[nearest]);
    }
    return kept;
}

}  // namespace

std::vector<int> hull_points_kept(const std::vector<BulletHullPoint>& points)
{
    // A degenerate clipping can give a point that is not a number: no depth or angle compares
    // with it, so it is never chosen, and it must not stand in for a contact either.
    std::vector<int> usable;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const BulletHullPoint& p = points[i];
        if (finite(p.normal) && finite(p.place) && std::isfinite(p.depth)) {
            usable.push_back(static_cast<int>(i));
        }
    }
    // Up to four usable points are kept as they are, in their found order.
    if (usable.size() <= 4) {
        return usable;
    }
    return spread_four(points, usable);
}

btCollisionAlgorithm* CBulletHullCreateFunc::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                                      const btCollisionObjectWrapper* body0,
                                                                      const btCollisionObjectWrapper* body1)
{
    void* place = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(HullAlgorithm));
    // The algorithm holds the address of this create function's solver, so the create function
    // must outlive every algorithm it builds.
    return new (place) HullAlgorithm(info, body0, body1, &penetration);
}
