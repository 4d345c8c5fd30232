#include "platform/physics/BulletBroadphase.h"

CBulletBroadphase::CBulletBroadphase() = default;

CBulletBroadphase::~CBulletBroadphase() = default;

btBroadphaseProxy* CBulletBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                                  void* userPtr, int collisionFilterGroup, int collisionFilterMask,
                                                  btDispatcher* dispatcher)
{
    if (collisionFilterGroup != 0 && collisionFilterMask != 0) {
        // The tree's leaf starts with the margin that Bullet gives a leaf when it first moves.
        // Entered with the bare box, every body that moves at all in the first step (everything
        // falling) was taken out of the tree, put back and collided against it once more, which
        // made the first step of a large scene grow much faster than the scene. The proxy keeps
        // the exact box.
        const btVector3 margin(gDbvtMargin, gDbvtMargin, gDbvtMargin);
        btBroadphaseProxy* proxy = m_tree.createProxy(aabbMin - margin, aabbMax + margin, shapeType, userPtr,
                                                      collisionFilterGroup, collisionFilterMask, dispatcher);
        proxy->m_aabbMin = aabbMin;
        proxy->m_aabbMax = aabbMax;
        return proxy;
    }
    auto proxy = std::make_unique<btBroadphaseProxy>(aabbMin, aabbMax, userPtr, collisionFilterGroup,
                                                     collisionFilterMask);
    btBroadphaseProxy* raw = proxy.get();
    m_idle.emplace(raw, std::move(proxy));
    return raw;
}

void CBulletBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher)
{
    if (IsIdle(proxy)) {
        m_idle.erase(proxy);
    } else {
        m_tree.destroyProxy(proxy, dispatcher);
    }
}

void CBulletBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                                btDispatcher* dispatcher)
{
    if (IsIdle(proxy)) {
        proxy->m_aabbMin = aabbMin;
        proxy->m_aabbMax = aabbMax;
    } else {
        m_tree.setAabb(proxy, aabbMin, aabbMax, dispatcher);
    }
}

void CBulletBroadphase::getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const
{
    if (IsIdle(proxy)) {
        aabbMin = proxy->m_aabbMin;
        aabbMax = proxy->m_aabbMax;
    } else {
        m_tree.getAabb(proxy, aabbMin, aabbMax);
    }
}

void CBulletBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& rayCallback,
                                const btVector3& aabbMin, const btVector3& aabbMax)
{
    m_tree.rayTest(rayFrom, rayTo, rayCallback, aabbMin, aabbMax);
}

void CBulletBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback)
{
    m_tree.aabbTest(aabbMin, aabbMax, callback);
}

void CBulletBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher)
{
    m_tree.calculateOverlappingPairs(dispatcher);
}

btOverlappingPairCache* CBulletBroadphase::getOverlappingPairCache()
{
    return m_tree.getOverlappingPairCache();
}

const btOverlappingPairCache* CBulletBroadphase::getOverlappingPairCache() const
{
    return m_tree.getOverlappingPairCache();
}

void CBulletBroadphase::getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const
{
    m_tree.getBroadphaseAabb(aabbMin, aabbMax);
}

void CBulletBroadphase::resetPool(btDispatcher* dispatcher)
{
    m_tree.resetPool(dispatcher);
}

void CBulletBroadphase::printStats()
{
    m_tree.printStats();
}
