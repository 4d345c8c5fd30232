#include "platform/physics/BulletContactTracker.h"

#include <BulletCollision/BroadphaseCollision/btDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionShapes/btConvexShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>
#include <iterator>
#include <limits>

#include "platform/physics/BulletBody.h"
#include "platform/physics/BulletKitSettings.h"

namespace {

CBulletBody* body_of(const btCollisionObject* object)
{
    return object ? static_cast<CBulletBody*>(object->getUserPointer()) : nullptr;
}

// The smallest distance between two bodies' surfaces, when it is within the separation length.
struct NearestPoint : btCollisionWorld::ContactResultCallback {
    double nearest = std::numeric_limits<double>::infinity();
    NearestPoint() { m_closestDistanceThreshold = kSeparationLength; }
    btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override
    {
        nearest = std::min(nearest, static_cast<double>(point.getDistance()));
        return 0.0;
    }
};

// The distance between two convex shapes' surfaces (margins included; negative: overlap), as
// Bullet's closest-points pass over two plain convex shapes finds it. Hulls and boxes carry faces
// for their contacts, and with those Bullet finds points only where the two overlap.
struct ConvexDistance : btDiscreteCollisionDetectorInterface::Result {
    double nearest = std::numeric_limits<double>::infinity();
    void setShapeIdentifiersA(int, int) override {}
    void setShapeIdentifiersB(int, int) override {}
    void addContactPoint(const btVector3&, const btVector3&, btScalar depth) override
    {
        nearest = std::min(nearest, static_cast<double>(depth));
    }
};

double nearest_distance(btCollisionWorld& world, btCollisionObject* a, btCollisionObject* b)
{
    const btCollisionShape* shapeA = a->getCollisionShape();
    const btCollisionShape* shapeB = b->getCollisionShape();
    if (!shapeA->isConvex() || !shapeB->isConvex()) {
        NearestPoint closest;
        world.contactPairTest(a, b, closest);
        return closest.nearest;
    }
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver penetration;
    btGjkPairDetector gjk(static_cast<const btConvexShape*>(shapeA), static_cast<const btConvexShape*>(shapeB),
                          &simplex, &penetration);
    btGjkPairDetector::ClosestPointInput input;
    input.m_transformA = a->getWorldTransform();
    input.m_transformB = b->getWorldTransform();
    const double reach = kSeparationLength + shapeA->getMargin() + shapeB->getMargin();
    input.m_maximumDistanceSquared = reach * reach;
    ConvexDistance result;
    gjk.getClosestPoints(input, result, nullptr);
    return result.nearest;
}

}  // namespace

const BulletBodyPair* CBulletContactTracker::FindTouching(const BulletBodyPair& pair) const
{
    auto it = std::lower_bound(m_touching.begin(), m_touching.end(), pair);
    return it != m_touching.end() && *it == pair ? &*it : nullptr;
}

void CBulletContactTracker::Update(btCollisionWorld& world)
{
    ++m_updates;
    m_found.clear();
    btDispatcher& dispatcher = *world.getDispatcher();
    const int manifolds = dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
        const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
        const int contacts = manifold->getNumContacts();
        CBulletBody* a = body_of(manifold->getBody0());
        CBulletBody* b = body_of(manifold->getBody1());
        if (contacts == 0 || !a || !b || a == b) {
            continue;
        }
        BulletBodyPair pair;
        if (a->GetSerial() < b->GetSerial()) {
            pair = {a->GetSerial(), b->GetSerial(), a, b};
        } else {
            pair = {b->GetSerial(), a->GetSerial(), b, a};
        }
        pair.nearest = manifold->getContactPoint(0).getDistance();
        for (int c = 0; c < contacts; ++c) {
            const btManifoldPoint& point = manifold->getContactPoint(c);
            pair.nearest = std::min(pair.nearest, static_cast<double>(point.getDistance()));
            pair.pushed = pair.pushed || point.getAppliedImpulse() > 0.0;
        }
        m_found.push_back(pair);
    }
    // Compound shapes have a manifold per piece: one entry per pair.
    std::sort(m_found.begin(), m_found.end());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_found.size(); ++i) {
        if (kept > 0 && m_found[kept - 1] == m_found[i]) {
            BulletBodyPair& merged = m_found[kept - 1];
            merged.nearest = std::min(merged.nearest, m_found[i].nearest);
            merged.pushed = merged.pushed || m_found[i].pushed;
        } else {
            m_found[kept++] = m_found[i];
        }
    }
    m_found.resize(kept);
    MeasureLostPairs(world);

    m_started.clear();
    kept = 0;
    for (std::size_t i = 0; i < m_found.size(); ++i) {
        const BulletBodyPair& pair = m_found[i];
        const BulletBodyPair* before = FindTouching(pair);
        bool touching = false;
        if (!before) {
            touching = pair.pushed || pair.nearest <= kBaseLength;
            if (touching) {
                m_started.push_back(pair);
            }
        } else {
            const bool leaving = pair.nearest > kSeparationLength && pair.nearest > before->nearest;
            touching = pair.pushed || !leaving;
        }
        if (touching) {
            m_found[kept++] = pair;
            pair.a->m_touchedAt = m_updates;
            pair.b->m_touchedAt = m_updates;
        }
    }
    m_found.resize(kept);
    m_touching.swap(m_found);
    if (!m_gone.empty())
        m_gone.clear();
}

void CBulletContactTracker::ForgetAll()
{
    m_touching.clear();
    m_found.clear();
    m_started.clear();
    m_lost.clear();
    m_gone.clear();
}

void CBulletContactTracker::MeasureLostPairs(btCollisionWorld& world)
{
    m_lost.clear();
    std::set_difference(m_touching.begin(), m_touching.end(), m_found.begin(), m_found.end(),
                        std::back_inserter(m_lost));
    if (m_lost.empty()) {
        return;
    }
    const std::size_t found = m_found.size();
    for (BulletBodyPair& pair : m_lost) {
        // A pair of a body that left the world since is over; its body is not read again.
        if (m_gone.count(pair.first) != 0 || m_gone.count(pair.second) != 0) {
            continue;
        }
        const double nearest = nearest_distance(world, pair.a->GetRigidBody(), pair.b->GetRigidBody());
        if (nearest <= kSeparationLength) {
            pair.nearest = nearest;
            pair.pushed = false;
            m_found.push_back(pair);
        }
    }
    std::inplace_merge(m_found.begin(), m_found.begin() + static_cast<std::ptrdiff_t>(found), m_found.end());
}

void CBulletContactTracker::Forget(const CBulletBody& body)
{
    // The touching pairs are not searched: the next update reads their serials, which no later
    // body has, skips the gone ones when it measures pairs that lost their points, and drops them
    // with the manifolds that went with the body. The started pairs exist only while the step
    // reports them, so outside a step there is nothing else to do.
    // Only a body of a touching pair (marked at the last update) can be read there.
    if (!m_touching.empty() && body.m_touchedAt == m_updates)
        m_gone.insert(body.GetSerial());
    for (BulletBodyPair& p : m_started) {
        if (p.a == &body || p.b == &body) {
            p.a = nullptr;
            p.b = nullptr;
        }
    }
}
