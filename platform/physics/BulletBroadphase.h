#pragma once

#include <BulletCollision/BroadphaseCollision/btBroadphaseInterface.h>
#include <BulletCollision/BroadphaseCollision/btDbvt.h>

#include <memory>
#include <utility>
#include <vector>

#include "platform/physics/BulletPairCache.h"
#include "platform/physics/BulletRelease.h"

// The kit's broad phase: two of Bullet's bounding-box trees, one for the proxies that move and
// one for those that have stopped, over the kit's pair cache. It finds and drops pairs as Bullet's
// own tree broad phase does, so that a scene steps the same with either, and adds what the kit
// needs of it:
// - A body whose filter meets nothing (group or mask 0: an untracked body) gets a proxy that only
//   keeps its box: in the tree it would still be visited by every query that overlaps it, and a
//   crowd of such bodies in one place (empty solids made at the origin) made each insertion and
//   each step walk all of them. Its filter never changes: the kit takes a body out of the world
//   and adds it again with the new one.
// - A leaf enters the tree with the margin that a leaf gets when it first moves; the proxy keeps
//   the exact box.
// - A crowd entering at once is built into the tree in one pass and paired in one walk of the
//   trees (BeginBulkEntry).
//
// A proxy made or moved goes into the moving tree and is searched against both trees at once
// (with the next pair search, in a bulk entry). A moving proxy that was neither made nor moved
// since the pair search before the last one is taken to the fixed tree by the next search, which
// is only ever paired against the moving one: sleeping and fixed bodies, never moved, cost a step
// nothing. A pair stays while the two leaves overlap; each pair search after something entered,
// moved or left checks a tenth of the pairs in turn (or as many as it found, if more) and drops
// those whose leaves have parted.
class CBulletBroadphase final : public btBroadphaseInterface {
public:
    CBulletBroadphase();
    CBulletBroadphase(const CBulletBroadphase&) = delete;
    CBulletBroadphase& operator=(const CBulletBroadphase&) = delete;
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
    void printStats() override {}

    // The bodies that enter between these two calls, made in an order that is good for memory
    // (the order the scene made them), enter the moving tree at the end in that order, which is
    // then rebuilt top-down in one pass, and their pairs are found by the next pair search in one
    // walk of the moving tree against itself and against the fixed one. Worth it when they
    // outnumber the bodies already moving (the kit asks for it then): queried one by one, each
    // entry walked a tree larger than the cache from the root. Only proxies are made in between.
    void BeginBulkEntry();
    void EndBulkEntry();
    // Drops every pair at once (the world is being taken apart).
    void DropAllPairs(btDispatcher& dispatcher) { m_pairs->DropAll(&dispatcher); }
    // The most pairs it keeps (CBulletPairCache::SetPairLimit). Once a pair was refused at the
    // limit, no search looks for pairs any more: n bodies heaped in one place overlap n^2/2 times.
    void SetPairLimit(int limit) { m_pairs->SetPairLimit(limit); }
    int GetPairLimit() const { return m_pairs->GetPairLimit(); }
    bool HasOverflowed() const { return m_pairs->HasOverflowed(); }
    int GetPairCount() const { return m_pairs->getNumOverlappingPairs(); }
    // The proxies a proxy is paired with (their bounding boxes overlap).
    const std::vector<btBroadphaseProxy*>& GetPartners(const btBroadphaseProxy* proxy) const
    {
        return m_pairs->GetPartners(proxy);
    }
    // Proxies that can meet another: in a tree, or entering one.
    int MeetingProxyCount() const { return m_movingCount + m_fixedCount + static_cast<int>(m_entering.size()); }
    // Proxies in the moving tree, where entering bodies go.
    int MovingLeafCount() const { return m_movingCount; }
    // The highest number a proxy took; the next proxy made takes `id` (a number no proxy has
    // taken) instead of the next one. A pair's order, and with it which body Bullet's narrow
    // phase takes first, goes by these numbers, so the kit numbers the bodies that enter together
    // in the order they were made, whatever order they enter the tree in.
    int LastProxyId() const { return m_lastId; }
    void SetNextProxyId(int id) { m_nextId = id; }

private:
    struct Proxy;
    class PairFinder;

    Proxy& Own(btBroadphaseProxy* proxy) const;
    void Meet(const btDbvtNode* a, const btDbvtNode* b, const Proxy* searched);
    void Search(const btDbvt& tree, const Proxy& proxy);
    void SearchAll(const btDbvtNode* root0, const btDbvtNode* root1);
    void Touch(Proxy& proxy);
    void Untouch(Proxy& proxy);
    void FixUntouched();
    void DropParted(btDispatcher* dispatcher);

    // First, so that it outlives the trees' pairs.
    std::unique_ptr<CBulletPairCache> m_pairs;
    btDbvt m_moving;
    btDbvt m_fixed;
    int m_movingCount = 0;
    int m_fixedCount = 0;
    std::vector<std::unique_ptr<Proxy>> m_proxies;  // every proxy made, tree or idle
    // The moving proxies made or moved since the last pair search (m_touched[m_stage]) and those
    // touched last before it, each list the latest first.
    Proxy* m_touched[2] = {nullptr, nullptr};
    int m_stage = 0;
    int m_lastId = 0;             // pair cache's order within a pair: proxies numbered as made
    int m_nextId = 0;             // the number the next proxy takes, when set
    int m_fixedToTidy = 0;        // fixed leaves still to be reinserted a few a search
    int m_found = 1;              // leaf pairs met since the last search (pairs to check at least)
    int m_checkFrom = 0;          // where the next check of the pairs starts
    bool m_checkDue = true;       // something entered, moved or left since the last search
    bool m_searchAll = false;     // the next search walks the trees against each other
    bool m_bulk = false;
    std::vector<Proxy*> m_entering;  // made in a bulk entry, not yet in the tree
    btAlignedObjectArray<const btDbvtNode*> m_rayStack;
    std::vector<const btDbvtNode*> m_searchStack;
    std::vector<std::pair<const btDbvtNode*, const btDbvtNode*>> m_walkStack;
};
