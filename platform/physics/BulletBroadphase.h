#pragma once

#include <BulletCollision/BroadphaseCollision/btBroadphaseInterface.h>
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <memory>
#include <unordered_map>

// Bullet's bounding-box tree broad phase for the bodies that can meet something. A body whose
// filter meets nothing (group or mask 0: an untracked body) gets a proxy that only keeps its box:
// in the tree it would still be visited by every query that overlaps it, and a crowd of such
// bodies in one place (empty solids made at the origin) made each insertion and each step walk
// all of them. Its filter never changes: the kit takes a body out of the world and adds it again
// with the new one.
class CBulletBroadphase final : public btBroadphaseInterface {
public:
    CBulletBroadphase();
    ~CBulletBroadphase() override;

    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType, void* userPtr,
                                   int collisionFilterGroup, int collisionFilterMask,
                                   btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
    void getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const override;
    void rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& rayCallback,
                 const btVector3& aabbMin, const btVector3& aabbMax) override;
    void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback) override;
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;
    btOverlappingPairCache* getOverlappingPairCache() override;
    const btOverlappingPairCache* getOverlappingPairCache() const override;
    void getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const override;
    void resetPool(btDispatcher* dispatcher) override;
    void printStats() override;

private:
    static bool IsIdle(const btBroadphaseProxy* proxy)
    {
        return proxy->m_collisionFilterGroup == 0 || proxy->m_collisionFilterMask == 0;
    }

    btDbvtBroadphase m_tree;
    std::unordered_map<btBroadphaseProxy*, std::unique_ptr<btBroadphaseProxy>> m_idle;
};
