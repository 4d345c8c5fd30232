/*
 * Extends Bullet's hashed pair cache with a partner list for each proxy, so that one proxy's pairs
 * can be cleaned or removed without a scan of every pair, and caps the number of pairs held. The
 * base class reports each pair it adds or removes to m_ghostPairCallback, which the constructor
 * points at the nested PartnerBook. The book updates both proxies' lists through Link and Unlink,
 * then forwards the report to any outer callback. A proxy's slot lives in its collision object's
 * user index 3; Unlink and DropAll reset it to -1, and freed slots are reused.
 */
#include "platform/physics/BulletPairCache.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>

#include <algorithm>

namespace {

btCollisionObject* object_of(const btBroadphaseProxy* proxy)
{
    // The proxy's client object is taken to be a btCollisionObject, and every slot lookup goes
    // through it.
    return static_cast<btCollisionObject*>(proxy->m_clientObject);
}

}  // namespace

CBulletPairCache::CBulletPairCache()
{
    // Routes the base class's pair reports to the book; setInternalGhostPairCallback is
    // overridden, so this pointer stays on the book.
    m_ghostPairCallback = &m_book;
}

CBulletPairCache::~CBulletPairCache() = default;

btBroadphasePair* CBulletPairCache::addOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1)
{
    // Below the limit the base class adds or finds the pair, and its report fills the partner
    // lists.
    if (getNumOverlappingPairs() < m_pairLimit) {
        return btHashedOverlappingPairCache::addOverlappingPair(proxy0, proxy1);
    }
    // Full: a pair it holds already is still found, and only a new one overflows.
    if (!needsBroadphaseCollision(proxy0, proxy1)) {
        // A pair that the broadphase filter rejects does not count as an overflow.
        return nullptr;
    }
    if (btBroadphasePair* pair = findPair(proxy0, proxy1)) {
        return pair;
    }
    // The flag is never cleared here, so HasOverflowed stays true from now on.
    m_overflowed = true;
    return nullptr;
}

void CBulletPairCache::setInternalGhostPairCallback(btOverlappingPairCallback* callback)
{
    // This callback is kept only to forward to; the base class's own callback pointer is left
    // untouched.
    m_outerCallback = callback;
}

std::vector<btBroadphaseProxy*>* CBulletPairCache::PartnersOf(const btBroadphaseProxy* proxy)
{
    const int slot = object_of(proxy)->getUserIndex3();
    // A slot out of range, -1 included, means the proxy has no partners.
    if (slot < 0 || slot >= static_cast<int>(m_partners.size())) {
        return nullptr;
    }
    return &m_partners[static_cast<std::size_t>(slot)];
}

int CBulletPairCache::GetPartnerCount(const btBroadphaseProxy* proxy) const
{
    const int slot = object_of(proxy)->getUserIndex3();
    if (slot < 0 || slot >= static_cast<int>(m_partners.size())) {
        return 0;
    }
    return static_cast<int>(m_partners[static_cast<std::size_t>(slot)].size());
}

const std::vector<btBroadphaseProxy*>& CBulletPairCache::GetPartners(const btBroadphaseProxy* proxy) const
{
    // A shared empty list, so that a proxy without a slot still gets a valid reference.
    static const std::vector<btBroadphaseProxy*> none;
    const int slot = object_of(proxy)->getUserIndex3();
    if (slot < 0 || slot >= static_cast<int>(m_partners.size())) {
        return none;
    }
    return m_partners[static_cast<std::size_t>(slot)];
}

bool CBulletPairCache::IsKnownPartner(const btBroadphaseProxy* proxy, const btBroadphaseProxy* partner) const
{
    // Longer lists (a large body among many small ones) go by the hash table.
    constexpr std::size_t kLongest = 32;
    const int slot = object_of(proxy)->getUserIndex3();
    if (slot < 0 || slot >= static_cast<int>(m_partners.size())) {
        return false;
    }
    const std::vector<btBroadphaseProxy*>& partners = m_partners[static_cast<std::size_t>(slot)];
    // Example: with 40 partners this answers false even when partner is among them, so false only
    // means "not found in a short list".
    return partners.size() <= kLongest && std::find(partners.begin(), partners.end(), partner) != partners.end();
}

void CBulletPairCache::Link(btBroadphaseProxy* proxy, btBroadphaseProxy* partner)
{
    std::vector<btBroadphaseProxy*>* partners = PartnersOf(proxy);
    if (!partners) {
        // On a proxy's first partner, the last freed slot is taken if there is one; otherwise both
        // slot tables grow by one.
        int slot = 0;
        if (m_freeSlots.empty()) {
            slot = static_cast<int>(m_partners.size());
            m_partners.emplace_back();
            m_slotOwners.push_back(nullptr);
        } else {
            slot = m_freeSlots.back();
            m_freeSlots.pop_back();
        }
        object_of(proxy)->setUserIndex3(slot);
        // The owner lets DropAll reset this object's user index without looking up any pair.
        m_slotOwners[static_cast<std::size_t>(slot)] = proxy;
        partners = &m_partners[static_cast<std::size_t>(slot)];
    }
    partners->push_back(partner);
}

void CBulletPairCache::Unlink(btBroadphaseProxy* proxy, btBroadphaseProxy* partner)
{
    std::vector<btBroadphaseProxy*>* partners = PartnersOf(proxy);
    if (!partners) {
        return;
    }
    // Swap with the last entry and pop, so removal takes constant time once found and the list
    // keeps no order.
    auto it = std::find(partners->begin(), partners->end(), partner);
    if (it != partners->end()) {
        *it = partners->back();
        partners->pop_back();
    }
    // Once the last partner goes, the slot is freed and user index 3 becomes -1, so PartnersOf
    // answers null from then on.
    if (partners->empty()) {
        // The list keeps its room for the next proxy that takes the slot.
        const int slot = object_of(proxy)->getUserIndex3();
        m_freeSlots.push_back(slot);
        m_slotOwners[static_cast<std::size_t>(slot)] = nullptr;
        object_of(proxy)->setUserIndex3(-1);
    }
}

btBroadphasePair* CBulletPairCache::PartnerBook::addOverlappingPair(btBroadphaseProxy* proxy0,
                                                                    btBroadphaseProxy* proxy1)
{
    // Both directions are recorded, so either proxy finds the pair from its own list.
    m_cache.Link(proxy0, proxy1);
    m_cache.Link(proxy1, proxy0);
    if (m_cache.m_outerCallback) {
        m_cache.m_outerCallback->addOverlappingPair(proxy0, proxy1);
    }
    return nullptr;
}

void* CBulletPairCache::PartnerBook::removeOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1,
                                                           btDispatcher* dispatcher)
{
    m_cache.Unlink(proxy0, proxy1);
    m_cache.Unlink(proxy1, proxy0);
    if (m_cache.m_outerCallback) {
        m_cache.m_outerCallback->removeOverlappingPair(proxy0, proxy1, dispatcher);
    }
    return nullptr;
}

void CBulletPairCache::DropAll(btDispatcher* dispatcher)
{
    // Cleans each pair's algorithm, then empties the array and the hash chains directly, without
    // removeOverlappingPair, so neither the book nor the outer callback is told.
    btBroadphasePairArray& pairs = getOverlappingPairArray();
    for (int i = 0; i < pairs.size(); ++i) {
        cleanOverlappingPair(pairs[i], dispatcher);
    }
    pairs.resize(0);
    for (int i = 0; i < m_hashTable.size(); ++i) {
        m_hashTable[i] = BT_NULL_PAIR;
    }
    for (int i = 0; i < m_next.size(); ++i) {
        m_next[i] = BT_NULL_PAIR;
    }
    // Every slot becomes free in ascending order, and Link pops from the back, so the highest slot
    // is reused first.
    m_freeSlots.clear();
    for (std::size_t slot = 0; slot < m_partners.size(); ++slot) {
        if (m_slotOwners[slot]) {
            object_of(m_slotOwners[slot])->setUserIndex3(-1);
            m_slotOwners[slot] = nullptr;
        }
        m_partners[slot].clear();
        m_freeSlots.push_back(static_cast<int>(slot));
    }
}

void CBulletPairCache::cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher)
{
    // Visits only this proxy's partners; each pair found has its algorithm cleaned but stays in
    // the cache.
    std::vector<btBroadphaseProxy*>* partners = PartnersOf(proxy);
    if (!partners) {
        return;
    }
    for (btBroadphaseProxy* partner : *partners) {
        if (btBroadphasePair* pair = findPair(proxy, partner)) {
            cleanOverlappingPair(*pair, dispatcher);
        }
    }
}

void CBulletPairCache::removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher)
{
    // Each removal takes the partner out of the list (and gives the slot back after the last).
    while (std::vector<btBroadphaseProxy*>* partners = PartnersOf(proxy)) {
        // Taking the last partner makes Unlink's swap-and-pop a plain pop.
        btBroadphaseProxy* partner = partners->back();
        const std::size_t before = partners->size();
        removeOverlappingPair(proxy, partner, dispatcher);
        // An unchanged list means no removal report reached the book, so the partner would
        // otherwise be picked again forever.
        if (PartnersOf(proxy) == partners && partners->size() == before) {
            // Not in the cache after all: forget it here too, so that the loop ends.
            Unlink(proxy, partner);
            Unlink(partner, proxy);
        }
    }
}
