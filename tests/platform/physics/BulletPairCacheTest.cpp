// The kit's pair cache keeps each proxy's partners beside Bullet's pairs, so that a proxy leaving
// the world visits its own pairs only. Whatever adds or removes pairs (the broad phase's search,
// its clean-up of pairs whose boxes came apart, a proxy leaving), the partner lists must stay the
// pairs the cache holds, and the cache must hold its pairs, and tell a ghost-pair callback of
// them, as Bullet's own hashed cache does: the kit's book rides on that cache's callback and
// empties its hash table directly.

#include <gtest/gtest.h>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/physics/BulletPairCache.h"

namespace {

struct Row {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    CBulletPairCache cache;
    btDbvtBroadphase broadphase{&cache};
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<btBroadphaseProxy*> proxies;

    // n boxes of width 1 along x, 0.8 apart: each overlaps its neighbours only.
    explicit Row(int n)
    {
        for (int i = 0; i < n; ++i)
            Add(btVector3(i * 0.8, 0.0, 0.0));
    }
    ~Row()
    {
        for (btBroadphaseProxy* proxy : proxies)
            if (proxy)
                broadphase.destroyProxy(proxy, &dispatcher);
    }
    void Add(const btVector3& centre)
    {
        objects.push_back(std::make_unique<btCollisionObject>());
        const btVector3 half(0.5, 0.5, 0.5);
        proxies.push_back(broadphase.createProxy(centre - half, centre + half, BOX_SHAPE_PROXYTYPE,
                                                 objects.back().get(), 1, 1, &dispatcher));
    }
    void Remove(std::size_t i)
    {
        broadphase.destroyProxy(proxies[i], &dispatcher);
        proxies[i] = nullptr;
    }
    void Step()
    {
        broadphase.calculateOverlappingPairs(&dispatcher);
    }
    // Each live proxy's partner count against the pairs the cache holds.
    void ExpectPartnersArePairs()
    {
        std::map<const btBroadphaseProxy*, int> pairs;
        const btBroadphasePair* all = cache.getOverlappingPairArrayPtr();
        for (int i = 0; i < cache.getNumOverlappingPairs(); ++i) {
            ++pairs[all[i].m_pProxy0];
            ++pairs[all[i].m_pProxy1];
        }
        for (std::size_t i = 0; i < proxies.size(); ++i) {
            if (proxies[i]) {
                EXPECT_EQ(cache.GetPartnerCount(proxies[i]), pairs[proxies[i]]) << "proxy " << i;
            }
        }
    }
};

// What a ghost-pair callback is told, in turn: +1 for a pair added, -1 for one removed, with the
// numbers of its two boxes (the cache's first proxy first).
using Told = std::tuple<int, int, int>;

int number(const btBroadphaseProxy* proxy)
{
    return static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserIndex();
}

struct Recorder final : btOverlappingPairCallback {
    btBroadphasePair* addOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) override
    {
        told.emplace_back(1, number(proxy0), number(proxy1));
        return nullptr;
    }
    void* removeOverlappingPair(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1, btDispatcher*) override
    {
        told.emplace_back(-1, number(proxy0), number(proxy1));
        return nullptr;
    }
    void removeOverlappingPairsContainingProxy(btBroadphaseProxy*, btDispatcher*) override {}
    std::vector<Told> Take() { return std::exchange(told, {}); }
    std::vector<Told> told;
};

// Bullet's tree broad phase over the kit's pair cache or over Bullet's own, with a ghost-pair
// callback on the cache; boxes leave as a world takes them out.
struct Side {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    std::unique_ptr<btHashedOverlappingPairCache> cache;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    Recorder recorder;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    std::vector<btBroadphaseProxy*> proxies;  // by box number, null once gone

    explicit Side(bool kits)
    {
        if (kits)
            cache = std::make_unique<CBulletPairCache>();
        else
            cache = std::make_unique<btHashedOverlappingPairCache>();
        broadphase = std::make_unique<btDbvtBroadphase>(cache.get());
        // (Bullet makes it private in its hashed cache; the world calls it through the interface.)
        static_cast<btOverlappingPairCache&>(*cache).setInternalGhostPairCallback(&recorder);
    }
    ~Side()
    {
        for (std::size_t i = 0; i < proxies.size(); ++i)
            Remove(i);
    }
    void Add(const btVector3& min, const btVector3& max)
    {
        objects.push_back(std::make_unique<btCollisionObject>());
        objects.back()->setUserIndex(static_cast<int>(proxies.size()));
        proxies.push_back(broadphase->createProxy(min, max, BOX_SHAPE_PROXYTYPE, objects.back().get(), 1, 1, &dispatcher));
    }
    void Remove(std::size_t i)
    {
        if (proxies[i]) {
            cache->cleanProxyFromPairs(proxies[i], &dispatcher);
            broadphase->destroyProxy(proxies[i], &dispatcher);
            proxies[i] = nullptr;
        }
    }
    std::vector<std::pair<int, int>> Pairs() const
    {
        std::vector<std::pair<int, int>> pairs;
        const btBroadphasePairArray& all = cache->getOverlappingPairArray();
        for (int i = 0; i < all.size(); ++i)
            pairs.emplace_back(number(all[i].m_pProxy0), number(all[i].m_pProxy1));
        return pairs;
    }
};

template <class T>
std::vector<T> sorted(std::vector<T> items)
{
    std::sort(items.begin(), items.end());
    return items;
}

} // namespace

TEST(BulletPairCache, KeepsAndTellsPairsAsBulletsOwnCache)
{
    // The same life of boxes in Bullet's broad phase over either cache. While boxes only enter and
    // move, both hold the same pairs in the same order and tell a ghost-pair callback the same
    // additions and removals in the same order (the kit's partner book stands between them). A
    // cache emptied at once and then filled again holds its pairs as Bullet's emptied pair by
    // pair does. A box leaving takes the same pairs in either, and tells the callback of each
    // (in the order of the kit's partner lists, not of Bullet's pass over all pairs).
    Side kits(true), bullets(false);
    std::mt19937 random(39);
    const auto uniform = [&random](double low, double high) {
        return low + (high - low) * static_cast<double>(random()) / static_cast<double>(std::mt19937::max());
    };
    std::vector<std::pair<btVector3, btVector3>> boxes;
    int parted = 0;   // pairs the broad phase dropped as their boxes parted
    int removed = 0;  // pairs that went with a leaving box
    const auto add = [&] {
        const btVector3 centre(uniform(0, 5), uniform(0, 5), uniform(0, 5));
        const double half = uniform(0.2, 0.7);
        boxes.emplace_back(centre - btVector3(half, half, half), centre + btVector3(half, half, half));
        kits.Add(boxes.back().first, boxes.back().second);
        bullets.Add(boxes.back().first, boxes.back().second);
    };
    const auto live = [&](int steps) {
        for (int step = 0; step < steps; ++step) {
            for (std::size_t i = 0; i < boxes.size(); ++i) {
                const unsigned roll = random() % 10;
                if (roll < 5)
                    continue;
                // Mostly a little, now and then anywhere in the space.
                const btVector3 by = roll < 9 ? btVector3(uniform(-0.1, 0.1), uniform(-0.1, 0.1), uniform(-0.1, 0.1))
                                              : btVector3(uniform(0, 5), uniform(0, 5), uniform(0, 5)) - boxes[i].first;
                boxes[i].first += by;
                boxes[i].second += by;
                kits.broadphase->setAabb(kits.proxies[i], boxes[i].first, boxes[i].second, &kits.dispatcher);
                bullets.broadphase->setAabb(bullets.proxies[i], boxes[i].first, boxes[i].second, &bullets.dispatcher);
            }
            if (step % 10 == 0)
                add();
            kits.broadphase->calculateOverlappingPairs(&kits.dispatcher);
            bullets.broadphase->calculateOverlappingPairs(&bullets.dispatcher);
            ASSERT_EQ(kits.Pairs(), bullets.Pairs()) << "step " << step;
            const std::vector<Told> told = bullets.recorder.Take();
            ASSERT_EQ(kits.recorder.Take(), told) << "step " << step;
            parted += static_cast<int>(std::count_if(told.begin(), told.end(), [](const Told& t) { return std::get<0>(t) < 0; }));
        }
    };
    for (int i = 0; i < 60; ++i)
        add();
    ASSERT_NO_FATAL_FAILURE(live(120));
    ASSERT_GT(kits.cache->getNumOverlappingPairs(), 60);
    ASSERT_GT(parted, 1000);

    // Emptied: the kit's cache at once (its callback is not told), Bullet's pair by pair.
    static_cast<CBulletPairCache&>(*kits.cache).DropAll(&kits.dispatcher);
    while (bullets.cache->getNumOverlappingPairs() > 0) {
        const btBroadphasePair& last = bullets.cache->getOverlappingPairArray()[bullets.cache->getNumOverlappingPairs() - 1];
        bullets.cache->removeOverlappingPair(last.m_pProxy0, last.m_pProxy1, &bullets.dispatcher);
    }
    EXPECT_TRUE(kits.recorder.Take().empty());
    bullets.recorder.Take();
    ASSERT_NO_FATAL_FAILURE(live(60));
    ASSERT_GT(kits.cache->getNumOverlappingPairs(), 60);
    for (const auto& [a, b] : kits.Pairs())
        EXPECT_NE(kits.cache->findPair(kits.proxies[std::size_t(a)], kits.proxies[std::size_t(b)]), nullptr);

    std::vector<std::size_t> order(boxes.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::shuffle(order.begin(), order.end(), random);
    for (std::size_t i : order) {
        kits.Remove(i);
        bullets.Remove(i);
        ASSERT_EQ(sorted(kits.Pairs()), sorted(bullets.Pairs())) << "box " << i << " gone";
        const std::vector<Told> told = sorted(bullets.recorder.Take());
        ASSERT_EQ(sorted(kits.recorder.Take()), told) << "box " << i << " gone";
        removed += static_cast<int>(told.size());
    }
    EXPECT_GT(removed, 60);
}

TEST(BulletPairCache, PartnersFollowEveryAdditionAndRemoval)
{
    Row row(40);
    row.Step();
    ASSERT_EQ(row.cache.getNumOverlappingPairs(), 39);
    EXPECT_EQ(row.cache.GetPartnerCount(row.proxies[0]), 1);
    EXPECT_EQ(row.cache.GetPartnerCount(row.proxies[7]), 2);
    row.ExpectPartnersArePairs();

    // A proxy that leaves takes its own two pairs and no other.
    row.Remove(10);
    EXPECT_EQ(row.cache.getNumOverlappingPairs(), 37);
    EXPECT_EQ(row.cache.GetPartnerCount(row.proxies[9]), 1);
    EXPECT_EQ(row.cache.GetPartnerCount(row.proxies[11]), 1);
    row.ExpectPartnersArePairs();

    // Proxies moved apart lose their pairs in the broad phase's own clean-up, a few a step while
    // things move.
    for (int step = 0; step < 200 && row.cache.getNumOverlappingPairs() > 26; ++step) {
        const double shift = (step % 2) * 0.5; // a box that stays put starts no clean-up
        for (std::size_t i = 20; i < 30; ++i)
            row.broadphase.setAabb(row.proxies[i], btVector3(i * 10.0 + shift, 50, 0),
                                   btVector3(i * 10.0 + shift + 1, 51, 1), &row.dispatcher);
        row.Step();
    }
    EXPECT_EQ(row.cache.getNumOverlappingPairs(), 26);
    EXPECT_EQ(row.cache.GetPartnerCount(row.proxies[25]), 0);
    row.ExpectPartnersArePairs();

    // New proxies take the slots that emptied and meet their neighbours.
    row.Add(btVector3(10 * 0.8, 0.0, 0.0));
    row.Add(btVector3(250.7, 50.5, 0.5)); // onto a moved one
    row.Step();
    EXPECT_EQ(row.cache.GetPartnerCount(row.proxies[40]), 2);
    EXPECT_EQ(row.cache.GetPartnerCount(row.proxies[41]), 1);
    row.ExpectPartnersArePairs();
    for (std::size_t i = 0; i < row.proxies.size(); i += 3)
        row.Remove(i);
    row.ExpectPartnersArePairs();
}

TEST(BulletPairCache, DroppingEveryPairLeavesProxiesFreeToGoOrMeetAgain)
{
    Row row(30);
    row.Step();
    ASSERT_EQ(row.cache.getNumOverlappingPairs(), 29);
    row.cache.DropAll(&row.dispatcher);
    EXPECT_EQ(row.cache.getNumOverlappingPairs(), 0);
    for (btBroadphaseProxy* proxy : row.proxies)
        EXPECT_EQ(row.cache.GetPartnerCount(proxy), 0);
    EXPECT_EQ(row.cache.findPair(row.proxies[3], row.proxies[4]), nullptr);
    // Proxies leave without pairs to look for; the rest meet again once they move.
    row.Remove(5);
    row.Remove(20);
    for (std::size_t i = 0; i < row.proxies.size(); ++i) {
        if (row.proxies[i]) {
            const btVector3 centre(i * 0.8 + 0.01, 0.0, 0.0);
            row.broadphase.setAabb(row.proxies[i], centre - btVector3(0.5, 0.5, 0.5), centre + btVector3(0.5, 0.5, 0.5),
                                   &row.dispatcher);
        }
    }
    row.Step();
    EXPECT_EQ(row.cache.getNumOverlappingPairs(), 25);
    row.ExpectPartnersArePairs();
}
