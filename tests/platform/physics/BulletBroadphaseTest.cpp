// The kit's broad phase: its pairs are the boxes that overlap and whose filters meet, however the
// proxies entered (one by one or as a crowd); pairs go once their boxes part; idle proxies and
// two fixed ones are never paired; and it finds, keeps and drops pairs in the same order as
// Bullet's own tree broad phase, so that a scene steps the same with either.

#include <gtest/gtest.h>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "platform/physics/BulletBroadphase.h"
#include "platform/physics/BulletKitSettings.h"
#include "platform/physics/BulletPairCache.h"

namespace {

using Pair = std::pair<int, int>;  // box numbers, the smaller first

struct Box {
    btVector3 min;
    btVector3 max;
    int group = kGroupMovable;
    int mask = kGroupMovable | kGroupFixed;
};

Box cube(const btVector3& centre, double half, int group = kGroupMovable, int mask = kGroupMovable | kGroupFixed)
{
    return {centre - btVector3(half, half, half), centre + btVector3(half, half, half), group, mask};
}

bool overlap(const Box& a, const Box& b)
{
    for (int i = 0; i < 3; ++i) {
        if (a.min[i] > b.max[i] || b.min[i] > a.max[i]) {
            return false;
        }
    }
    return true;
}

// Proxies of numbered boxes in one broad phase: the kit's, or Bullet's own over the kit's pair
// cache.
class Proxies {
public:
    explicit Proxies(bool bullets)
    {
        if (bullets) {
            m_bulletsCache = std::make_unique<CBulletPairCache>();
            m_broadphase = std::make_unique<btDbvtBroadphase>(m_bulletsCache.get());
        } else {
            auto own = std::make_unique<CBulletBroadphase>();
            m_kits = own.get();
            m_broadphase = std::move(own);
        }
    }
    Proxies(const Proxies&) = delete;
    Proxies& operator=(const Proxies&) = delete;
    ~Proxies()
    {
        for (std::size_t i = 0; i < m_proxies.size(); ++i) {
            Remove(static_cast<int>(i));
        }
    }

    CBulletBroadphase& Kits() { return *m_kits; }
    btBroadphaseInterface& Broadphase() { return *m_broadphase; }
    const Box& BoxOf(int i) const { return m_boxes[static_cast<std::size_t>(i)]; }
    bool Has(int i) const { return m_proxies[static_cast<std::size_t>(i)] != nullptr; }
    int Count() const { return static_cast<int>(m_proxies.size()); }

    int Add(const Box& box)
    {
        m_objects.push_back(std::make_unique<btCollisionObject>());
        m_objects.back()->setUserIndex(Count());
        m_boxes.push_back(box);
        if (m_kits) {
            m_proxies.push_back(m_broadphase->createProxy(box.min, box.max, BOX_SHAPE_PROXYTYPE,
                                                          m_objects.back().get(), box.group, box.mask, &m_dispatcher));
        } else {
            // The kit's leaves enter with the margin a leaf gets when it first moves, the proxy
            // keeping the exact box: Bullet's broad phase is given them so.
            const btVector3 margin(gDbvtMargin, gDbvtMargin, gDbvtMargin);
            btBroadphaseProxy* proxy = m_broadphase->createProxy(box.min - margin, box.max + margin,
                                                                 BOX_SHAPE_PROXYTYPE, m_objects.back().get(),
                                                                 box.group, box.mask, &m_dispatcher);
            proxy->m_aabbMin = box.min;
            proxy->m_aabbMax = box.max;
            m_proxies.push_back(proxy);
        }
        return Count() - 1;
    }
    void Move(int i, const btVector3& by)
    {
        Box& box = m_boxes[static_cast<std::size_t>(i)];
        box.min += by;
        box.max += by;
        m_broadphase->setAabb(m_proxies[static_cast<std::size_t>(i)], box.min, box.max, &m_dispatcher);
    }
    void Remove(int i)
    {
        btBroadphaseProxy*& proxy = m_proxies[static_cast<std::size_t>(i)];
        if (proxy) {
            m_broadphase->getOverlappingPairCache()->cleanProxyFromPairs(proxy, &m_dispatcher);
            m_broadphase->destroyProxy(proxy, &m_dispatcher);
            proxy = nullptr;
        }
    }
    void Search() { m_broadphase->calculateOverlappingPairs(&m_dispatcher); }
    void DropAllPairs() { m_kits->DropAllPairs(m_dispatcher); }

    // The pairs as the cache holds them, in its order.
    std::vector<Pair> PairsInOrder()
    {
        std::vector<Pair> pairs;
        const btOverlappingPairCache& cache = *m_broadphase->getOverlappingPairCache();
        const btBroadphasePair* all = cache.getOverlappingPairArrayPtr();
        for (int i = 0; i < cache.getNumOverlappingPairs(); ++i) {
            const int a = Number(all[i].m_pProxy0);
            const int b = Number(all[i].m_pProxy1);
            pairs.emplace_back(std::min(a, b), std::max(a, b));
        }
        return pairs;
    }
    std::set<Pair> Pairs()
    {
        const std::vector<Pair> pairs = PairsInOrder();
        return {pairs.begin(), pairs.end()};
    }
    // The pairs a search over every two boxes finds.
    std::set<Pair> OverlappingBoxes() const
    {
        std::set<Pair> pairs;
        for (int i = 0; i < Count(); ++i) {
            for (int j = i + 1; j < Count(); ++j) {
                const Box& a = BoxOf(i);
                const Box& b = BoxOf(j);
                if (Has(i) && Has(j) && (a.group & b.mask) != 0 && (b.group & a.mask) != 0 && overlap(a, b)) {
                    pairs.emplace(i, j);
                }
            }
        }
        return pairs;
    }

    // The boxes a query reports, in its order.
    std::vector<int> BoxesMeeting(const btVector3& min, const btVector3& max)
    {
        struct Hits final : btBroadphaseAabbCallback {
            bool process(const btBroadphaseProxy* proxy) override
            {
                numbers.push_back(Number(proxy));
                return true;
            }
            std::vector<int> numbers;
        } hits;
        m_broadphase->aabbTest(min, max, hits);
        return hits.numbers;
    }
    std::vector<int> BoxesOnRay(const btVector3& from, const btVector3& to)
    {
        struct Hits final : btBroadphaseRayCallback {
            Hits(const btVector3& from, const btVector3& to)
            {
                const btVector3 direction = (to - from).normalized();
                for (int i = 0; i < 3; ++i) {
                    m_rayDirectionInverse[i] = direction[i] == 0.0 ? BT_LARGE_FLOAT : 1.0 / direction[i];
                    m_signs[i] = m_rayDirectionInverse[i] < 0.0;
                }
                m_lambda_max = direction.dot(to - from);
            }
            bool process(const btBroadphaseProxy* proxy) override
            {
                numbers.push_back(Number(proxy));
                return true;
            }
            std::vector<int> numbers;
        } hits(from, to);
        m_broadphase->rayTest(from, to, hits);
        return hits.numbers;
    }

private:
    static int Number(const btBroadphaseProxy* proxy)
    {
        return static_cast<const btCollisionObject*>(proxy->m_clientObject)->getUserIndex();
    }

    btDefaultCollisionConfiguration m_configuration;
    btCollisionDispatcher m_dispatcher{&m_configuration};
    std::unique_ptr<CBulletPairCache> m_bulletsCache;
    std::unique_ptr<btBroadphaseInterface> m_broadphase;
    CBulletBroadphase* m_kits = nullptr;
    std::vector<std::unique_ptr<btCollisionObject>> m_objects;  // by box number
    std::vector<Box> m_boxes;
    std::vector<btBroadphaseProxy*> m_proxies;  // null once removed
};

// Cubes on a grid of unit spacing, half-widths 0.3 or 0.8 by turns that no row repeats: two
// neighbours overlap by 0.1 or more, or lie 0.4 apart, never near the margin Bullet gives leaves.
// One in five is fixed (meeting movable ones only), one in nine meets nothing.
std::vector<Box> grid_boxes(int side)
{
    std::vector<Box> boxes;
    std::mt19937 random(7);
    for (int x = 0; x < side; ++x) {
        for (int y = 0; y < side; ++y) {
            for (int z = 0; z < side; ++z) {
                const int n = static_cast<int>(boxes.size());
                const double half = random() % 3 == 0 ? 0.8 : 0.3;
                const btVector3 centre(x, y, z);
                if (n % 9 == 4) {
                    boxes.push_back(cube(centre, half, n % 2 == 0 ? 0 : kGroupMovable, n % 2 == 0 ? kGroupMovable : 0));
                } else if (n % 5 == 2) {
                    boxes.push_back(cube(centre, half, kGroupFixed, kGroupMovable));
                } else {
                    boxes.push_back(cube(centre, half));
                }
            }
        }
    }
    return boxes;
}

enum class Entry { OneByOne, InBulk, InBulkBesideResting };

struct EntryCase {
    const char* name;
    Entry entry;
};

const EntryCase kEntryCases[] = {
    {"one by one", Entry::OneByOne},
    {"all in one bulk entry", Entry::InBulk},
    {"in bulk beside resting and moving proxies", Entry::InBulkBesideResting},
};

}  // namespace

TEST(BulletBroadphase, PairsAreTheOverlappingBoxesHoweverTheyEntered)
{
    const std::vector<Box> boxes = grid_boxes(9);
    for (const EntryCase& c : kEntryCases) {
        SCOPED_TRACE(c.name);
        Proxies proxies(false);
        std::size_t next = 0;
        if (c.entry == Entry::InBulkBesideResting) {
            // A third rests in the fixed tree, a third moves, the rest enters as a crowd.
            for (; next < boxes.size() / 3; ++next) {
                proxies.Add(boxes[next]);
            }
            proxies.Search();
            proxies.Search();
            for (; next < 2 * boxes.size() / 3; ++next) {
                proxies.Add(boxes[next]);
            }
        }
        const bool bulk = c.entry != Entry::OneByOne;
        if (bulk) {
            proxies.Kits().BeginBulkEntry();
        }
        for (; next < boxes.size(); ++next) {
            proxies.Add(boxes[next]);
        }
        if (bulk) {
            proxies.Kits().EndBulkEntry();
        }
        proxies.Search();
        const std::set<Pair> expected = proxies.OverlappingBoxes();
        ASSERT_GT(expected.size(), boxes.size());
        EXPECT_EQ(proxies.Pairs(), expected);
        EXPECT_EQ(proxies.PairsInOrder().size(), expected.size());

        // The half beyond x = 4 drifts away; the pairs across the gap go while it moves.
        for (int search = 0; search < 30; ++search) {
            for (int i = 0; i < proxies.Count(); ++i) {
                if (proxies.BoxOf(i).min.x() > 3.5) {
                    proxies.Move(i, btVector3(0.25, 0.0, 0.0));
                }
            }
            proxies.Search();
        }
        const std::set<Pair> apart = proxies.OverlappingBoxes();
        ASSERT_LT(apart.size(), expected.size());
        EXPECT_EQ(proxies.Pairs(), apart);
    }
}

TEST(BulletBroadphase, BulkEntryFillsTheMovingTree)
{
    const std::vector<Box> boxes = grid_boxes(7);
    Proxies proxies(false);
    proxies.Kits().BeginBulkEntry();
    int inTree = 0;
    for (const Box& box : boxes) {
        proxies.Add(box);
        inTree += box.group != 0 && box.mask != 0 ? 1 : 0;
    }
    proxies.Kits().EndBulkEntry();
    EXPECT_EQ(proxies.Kits().MovingLeafCount(), inTree);
    // Idle proxies keep their boxes out of every query.
    const std::vector<int> met = proxies.BoxesMeeting(btVector3(-1, -1, -1), btVector3(7, 7, 7));
    EXPECT_EQ(static_cast<int>(met.size()), inTree);
}

TEST(BulletBroadphase, FixedProxiesAreSearchedAgainstMovingOnesOnly)
{
    Proxies proxies(false);
    const int a = proxies.Add(cube(btVector3(0, 0, 0), 0.5));
    const int b = proxies.Add(cube(btVector3(0.5, 0, 0), 0.5));
    proxies.Search();
    EXPECT_EQ(proxies.Pairs(), (std::set<Pair>{{a, b}}));
    // Neither moves again: both rest in the fixed tree, and a pair lost there is not found again.
    proxies.Search();
    proxies.DropAllPairs();
    for (int i = 0; i < 5; ++i) {
        proxies.Search();
    }
    EXPECT_TRUE(proxies.Pairs().empty());
    EXPECT_EQ(proxies.Kits().MovingLeafCount(), 0);
    // Once one of them moves, the search finds it again.
    proxies.Move(a, btVector3(0.0, 0.2, 0.0));
    proxies.Search();
    EXPECT_EQ(proxies.Pairs(), (std::set<Pair>{{a, b}}));
    EXPECT_EQ(proxies.Kits().MovingLeafCount(), 1);
}

TEST(BulletBroadphase, StepsAsBulletsOwnBroadPhase)
{
    // The same random life on both sides: boxes made, moved a little or far, left resting and
    // woken, removed; the pairs, their order and the queries' answers must agree after every
    // search.
    Proxies kits(false);
    Proxies bullets(true);
    std::mt19937 random(2024);
    const auto uniform = [&random](double low, double high) {
        return low + (high - low) * static_cast<double>(random()) / static_cast<double>(std::mt19937::max());
    };
    const auto add = [&] {
        const btVector3 centre(uniform(0, 6), uniform(0, 6), uniform(0, 6));
        const bool fixed = random() % 4 == 0;
        const Box box = cube(centre, uniform(0.2, 0.9), fixed ? kGroupFixed : kGroupMovable,
                             fixed ? kGroupMovable : kGroupMovable | kGroupFixed);
        kits.Add(box);
        bullets.Add(box);
    };
    for (int i = 0; i < 120; ++i) {
        add();
    }
    int kept = 0;     // pairs compared, summed over the searches
    int dropped = 0;  // pairs gone from one search to the next
    std::set<Pair> before;
    for (int step = 0; step < 300; ++step) {
        for (int i = 0; i < kits.Count(); ++i) {
            if (!kits.Has(i)) {
                continue;
            }
            // Busy stretches (most boxes move) and calm ones (a few do), where the clean-up's
            // own share decides how many pairs are checked.
            const bool calm = step / 40 % 2 == 1;
            const unsigned roll = random() % 100;
            btVector3 by(0, 0, 0);
            if (roll < 45 || (calm && random() % 20 != 0)) {
                continue;  // left alone: rests after a search
            } else if (roll < 85) {
                by = btVector3(uniform(-0.08, 0.08), uniform(-0.08, 0.08), uniform(-0.08, 0.08));
            } else if (roll < 97) {
                by = btVector3(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1));
            } else {
                by = btVector3(uniform(0, 6), uniform(0, 6), uniform(0, 6)) - kits.BoxOf(i).min;
            }
            kits.Move(i, by);
            bullets.Move(i, by);
        }
        if (random() % 10 == 0) {
            add();
        }
        if (random() % 12 == 0) {
            const int gone = static_cast<int>(random() % static_cast<unsigned>(kits.Count()));
            kits.Remove(gone);
            bullets.Remove(gone);
        }
        kits.Search();
        bullets.Search();
        const std::vector<Pair> pairs = kits.PairsInOrder();
        ASSERT_EQ(pairs, bullets.PairsInOrder()) << "after search " << step;
        const btVector3 at(uniform(0, 6), uniform(0, 6), uniform(0, 6));
        const btVector3 to(uniform(0, 6), uniform(0, 6), uniform(0, 6));
        ASSERT_EQ(kits.BoxesMeeting(at, at + btVector3(2, 2, 2)), bullets.BoxesMeeting(at, at + btVector3(2, 2, 2)));
        ASSERT_EQ(kits.BoxesOnRay(at, to), bullets.BoxesOnRay(at, to));
        const std::set<Pair> now(pairs.begin(), pairs.end());
        kept += static_cast<int>(now.size());
        dropped += static_cast<int>(std::count_if(before.begin(), before.end(),
                                                  [&now](const Pair& pair) { return now.count(pair) == 0; }));
        before = now;
    }
    EXPECT_GT(kept, 300 * 20);
    EXPECT_GT(dropped, 300);
}

TEST(BulletBroadphase, PairsAndTheNarrowPhaseTakeTheLowerProxyNumberFirst)
{
    // The kit numbers the proxies of bodies entering together in the order the bodies were made,
    // whatever order they enter in, because Bullet orders a pair by its proxies' numbers and its
    // narrow phase makes the pair's manifold with the lower number's body first. Two touching
    // balls of different sizes, numbered as Bullet's broad phase numbers them (as they enter), and
    // the other way round by the kit's.
    for (const bool kits : {false, true}) {
        SCOPED_TRACE(kits ? "the kit's broad phase, the second numbered first" : "Bullet's own broad phase");
        btDefaultCollisionConfiguration configuration;
        btCollisionDispatcher dispatcher(&configuration);
        std::unique_ptr<btBroadphaseInterface> broadphase;
        if (kits)
            broadphase = std::make_unique<CBulletBroadphase>();
        else
            broadphase = std::make_unique<btDbvtBroadphase>();
        btCollisionWorld world(&dispatcher, broadphase.get(), &configuration);
        btSphereShape small(0.4), large(0.6);
        btCollisionObject balls[2];
        balls[0].setCollisionShape(&small);
        balls[1].setCollisionShape(&large);
        balls[1].setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0.95, 0, 0)));
        for (int i = 0; i < 2; ++i) {
            if (kits)
                static_cast<CBulletBroadphase&>(*broadphase).SetNextProxyId(2 - i);
            world.addCollisionObject(&balls[i]);
        }
        world.performDiscreteCollisionDetection();
        const btCollisionObject* lower =
            balls[0].getBroadphaseHandle()->getUid() < balls[1].getBroadphaseHandle()->getUid() ? &balls[0] : &balls[1];
        EXPECT_EQ(lower, kits ? &balls[1] : &balls[0]);
        ASSERT_EQ(world.getPairCache()->getNumOverlappingPairs(), 1);
        EXPECT_EQ(world.getPairCache()->getOverlappingPairArray()[0].m_pProxy0->m_clientObject, lower);
        ASSERT_EQ(dispatcher.getNumManifolds(), 1);
        EXPECT_EQ(dispatcher.getManifoldByIndexInternal(0)->getBody0(), lower);
        EXPECT_GT(dispatcher.getManifoldByIndexInternal(0)->getNumContacts(), 0);
        for (btCollisionObject& ball : balls)
            world.removeCollisionObject(&ball);
    }
}
