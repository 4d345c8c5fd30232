#pragma once

#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

#include <limits>
#include <vector>

#include "platform/physics/BulletRelease.h"

// Bullet's hashed pair cache that also keeps, for every proxy in a pair, the proxies it is paired
// with. Bullet cleans and drops the pairs of a proxy that leaves by a pass over every pair of the
// world, so taking apart a scene whose bodies touch cost bodies times pairs; here a leaving proxy
// visits its own pairs only, and a whole scene goes in time linear in its bodies and pairs.
//
// The partners are kept in lists by slot; a proxy's slot is kept in the user index of its
// collision object (Bullet's `m_userIndex3`, which nothing else in the kit uses) while the proxy
// has a partner, and given back when its last pair goes.
class CBulletPairCache final : public btHashedOverlappingPairCache {
public:
    CBulletPairCache();
    CBulletPairCache(const CBulletPairCache&) = delete;
    CBulletPairCache& operator=(const CBulletPairCache&) = delete;
    ~CBulletPairCache() override;

    // A pair past the limit is not added, and the cache is full from then on (HasOverflowed).
    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) override;
    void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    // The cache tells its own partner book of every pair it adds and removes; a callback given
    // here (Bullet's ghost objects) is told after it.
    void setInternalGhostPairCallback(btOverlappingPairCallback* callback) override;

    // Drops every pair and its collision algorithm in one pass over the pairs, and every partner
    // list; the outer callback is not told. For a world being taken apart: its proxies then leave
    // without pairs to look for.
    void DropAll(btDispatcher* dispatcher);

    // The most pairs the cache holds (bodies heaped in one place overlap n^2/2 times).
    void SetPairLimit(int limit) { m_pairLimit = limit; }
    int GetPairLimit() const { return m_pairLimit; }
    // A pair was refused at the limit; stays so.
    bool HasOverflowed() const { return m_overflowed; }

    // How many pairs the proxy is in.
    int GetPartnerCount(const btBroadphaseProxy* proxy) const;
    // The proxies it is paired with.
    const std::vector<btBroadphaseProxy*>& GetPartners(const btBroadphaseProxy* proxy) const;
    // Whether the two are known to be paired from the first one's partners, looked through only
    // when they are few (false also when there are too many to look through): a body that moved
    // meets mostly the neighbours it was paired with already, and its own short list, which the
    // search of its neighbours keeps in the cache, answers that without the hash table's misses.
    bool IsKnownPartner(const btBroadphaseProxy* proxy, const btBroadphaseProxy* partner) const;

private:
    class PartnerBook final : public btOverlappingPairCallback {
    public:
        explicit PartnerBook(CBulletPairCache& cache) : m_cache(cache) {}
        btBroadphasePair* addOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) override;
        void* removeOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1,
                                    btDispatcher* dispatcher) override;
        void removeOverlappingPairsContainingProxy(btBroadphaseProxy*, btDispatcher*) override {}

    private:
        CBulletPairCache& m_cache;
    };

    std::vector<btBroadphaseProxy*>* PartnersOf(const btBroadphaseProxy* proxy);
    void Link(btBroadphaseProxy* proxy, btBroadphaseProxy* partner);
    void Unlink(btBroadphaseProxy* proxy, btBroadphaseProxy* partner);

    PartnerBook m_book{*this};
    btOverlappingPairCallback* m_outerCallback = nullptr;
    std::vector<std::vector<btBroadphaseProxy*>> m_partners; // by slot
    std::vector<btBroadphaseProxy*> m_slotOwners;            // by slot; null for a free one
    std::vector<int> m_freeSlots;
    int m_pairLimit = std::numeric_limits<int>::max();
    bool m_overflowed = false;
};
