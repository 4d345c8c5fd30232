#include "platform/physics/BulletHullAlgorithm.h"

#include <BulletCollision/BroadphaseCollision/btDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btConvexConvexAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

#include <array>
#include <cmath>
#include <new>
#include <vector>

namespace {

struct FoundPoint {
    btVector3 normal;
    btVector3 place;
    btScalar depth;
};

// Takes the points the convex algorithm finds instead of its manifold; the shapes' part numbers
// go on to the caller's result, which takes the points kept.
class PointCollector final : public btManifoldResult {
public:
    PointCollector(btManifoldResult& target, const btCollisionObjectWrapper* body0,
                   const btCollisionObjectWrapper* body1, std::vector<FoundPoint>& found)
        : btManifoldResult(body0, body1), m_target(target), m_found(found)
    {
        m_closestPointDistanceThreshold = target.m_closestPointDistanceThreshold;
    }

    void setShapeIdentifiersA(int part, int index) override
    {
        btManifoldResult::setShapeIdentifiersA(part, index);
        m_target.setShapeIdentifiersA(part, index);
    }
    void setShapeIdentifiersB(int part, int index) override
    {
        btManifoldResult::setShapeIdentifiersB(part, index);
        m_target.setShapeIdentifiersB(part, index);
    }
    void addContactPoint(const btVector3& normal, const btVector3& place, btScalar depth) override
    {
        m_found.push_back({normal, place, depth});
    }

private:
    btManifoldResult& m_target;
    std::vector<FoundPoint>& m_found;
};

// The deepest point, then for each further quarter turn about the points' middle (in the plane
// across the normal) the point nearest to it in angle that is not taken yet.
std::array<int, 4> spread_four(const std::vector<FoundPoint>& points)
{
    const int n = static_cast<int>(points.size());
    int deepest = 0;
    btVector3 middle(0.0, 0.0, 0.0);
    for (int i = 0; i < n; ++i) {
        middle += points[static_cast<std::size_t>(i)].place;
        if (points[static_cast<std::size_t>(i)].depth < points[static_cast<std::size_t>(deepest)].depth) {
            deepest = i;
        }
    }
    middle /= static_cast<btScalar>(n);
    btVector3 u, v;
    btPlaneSpace1(points[0].normal, u, v);
    std::vector<double> angle(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const btVector3 d = points[static_cast<std::size_t>(i)].place - middle;
        angle[static_cast<std::size_t>(i)] = std::atan2(d.dot(v), d.dot(u));
    }
    std::array<int, 4> kept{deepest, -1, -1, -1};
    std::vector<bool> taken(static_cast<std::size_t>(n), false);
    taken[static_cast<std::size_t>(deepest)] = true;
    for (int k = 1; k < 4; ++k) {
        const double wanted = angle[static_cast<std::size_t>(deepest)] + k * 0.5 * SIMD_PI;
        double best = 1e30;
        for (int i = 0; i < n; ++i) {
            if (taken[static_cast<std::size_t>(i)]) {
                continue;
            }
            double off = std::fabs(std::remainder(angle[static_cast<std::size_t>(i)] - wanted, 2.0 * SIMD_PI));
            if (off < best) {
                best = off;
                kept[static_cast<std::size_t>(k)] = i;
            }
        }
        taken[static_cast<std::size_t>(kept[static_cast<std::size_t>(k)])] = true;
    }
    return kept;
}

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
        m_found.clear();
        PointCollector collector(*result, body0, body1, m_found);
        m_convex.processCollision(body0, body1, info, &collector);
        btPersistentManifold* manifold = collector.getPersistentManifold();
        if (!manifold || m_found.empty()) {
            return;
        }
        result->setPersistentManifold(manifold);
        if (m_found.size() <= 4) {
            for (const FoundPoint& p : m_found) {
                result->addContactPoint(p.normal, p.place, p.depth);
            }
        } else {
            for (int i : spread_four(m_found)) {
                const FoundPoint& p = m_found[static_cast<std::size_t>(i)];
                result->addContactPoint(p.normal, p.place, p.depth);
            }
        }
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
    std::vector<FoundPoint> m_found;
};

}  // namespace

btCollisionAlgorithm* CBulletHullCreateFunc::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                                      const btCollisionObjectWrapper* body0,
                                                                      const btCollisionObjectWrapper* body1)
{
    void* place = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(HullAlgorithm));
    return new (place) HullAlgorithm(info, body0, body1, &penetration);
}
