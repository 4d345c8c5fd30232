// The kit's dispatcher makes a box pair's contact manifold on the pair's first contact point:
// boxes whose bounding boxes overlap but that do not touch have none, and boxes that touch get
// the same points as with Bullet's own dispatcher. A pair keeps its manifold until it leaves.
// Its pass over the pairs gives each pair to the near callback once, in the cache's order, as
// Bullet's own pass does.

#include <gtest/gtest.h>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionDispatch/btCollisionWorld.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

#include <algorithm>
#include <memory>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/physics/BulletDispatcher.h"

namespace {

// Two boxes, the first a unit box at the origin, in a collision world on the given dispatcher.
// The first enters the world first (the broad phase lists it first in their pair), unless told.
struct BoxPair {
    btDefaultCollisionConfiguration configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    btDbvtBroadphase broadphase;
    std::unique_ptr<btCollisionWorld> world;
    btBoxShape shape{btVector3(0.5, 0.5, 0.5)};
    btBoxShape secondShape;
    btCollisionObject boxes[2];

    BoxPair(bool kits, const btVector3& place, double turn, double secondHalf = 0.5, bool secondEntersFirst = false)
        : secondShape(btVector3(secondHalf, secondHalf, secondHalf))
    {
        if (kits)
            dispatcher = std::make_unique<CBulletDispatcher>(&configuration);
        else
            dispatcher = std::make_unique<btCollisionDispatcher>(&configuration);
        world = std::make_unique<btCollisionWorld>(dispatcher.get(), &broadphase, &configuration);
        boxes[0].setCollisionShape(&shape);
        boxes[1].setCollisionShape(&secondShape);
        Place(place, turn);
        const int first = secondEntersFirst ? 1 : 0;
        world->addCollisionObject(&boxes[first]);
        world->addCollisionObject(&boxes[1 - first]);
    }
    ~BoxPair()
    {
        for (btCollisionObject& box : boxes)
            if (box.getBroadphaseHandle())
                world->removeCollisionObject(&box);
    }
    void Place(const btVector3& place, double turn)
    {
        boxes[1].setWorldTransform(btTransform(btQuaternion(btVector3(0, 0, 1), turn), place));
    }
    void Detect()
    {
        world->updateAabbs();
        world->performDiscreteCollisionDetection();
    }
    int Points() const
    {
        int points = 0;
        for (int i = 0; i < dispatcher->getNumManifolds(); ++i)
            points += dispatcher->getManifoldByIndexInternal(i)->getNumContacts();
        return points;
    }
};

struct Case {
    const char* name;
    btVector3 place;
    double turn;
    bool touching;
    double secondHalf = 0.5;
};

const Case kCases[] = {
    {"face on face", btVector3(0.95, 0.0, 0.0), 0.0, true},
    {"edge into face", btVector3(1.2, 0.0, 0.0), SIMD_PI / 4, true},
    // Turned about z and set along the diagonal: the boxes' bounding boxes overlap, the boxes
    // are 0.2 apart.
    {"bounding boxes only", btVector3(1.0, 1.0, 0.0), SIMD_PI / 4, false},
    // The kit's algorithm takes the smaller box first, whichever the broad phase lists first:
    // its manifold is the one Bullet's makes for the pair listed the other way round.
    {"smaller box listed second", btVector3(0.78, 0.1, 0.05), 0.3, true, 0.3},
};

} // namespace

TEST(BulletDispatcher, ManifoldOnlyForPairsThatTouch)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const bool secondSmaller = c.secondHalf < 0.5;
        BoxPair kits(true, c.place, c.turn, c.secondHalf);
        BoxPair bullets(false, c.place, c.turn, c.secondHalf, secondSmaller);
        kits.Detect();
        bullets.Detect();
        ASSERT_EQ(kits.world->getPairCache()->getNumOverlappingPairs(), 1);
        EXPECT_EQ(kits.dispatcher->getNumManifolds(), c.touching ? 1 : 0);
        EXPECT_EQ(kits.Points(), bullets.Points());
        EXPECT_EQ(kits.Points() > 0, c.touching);
        if (c.touching) {
            const btPersistentManifold& a = *kits.dispatcher->getManifoldByIndexInternal(0);
            const btPersistentManifold& b = *bullets.dispatcher->getManifoldByIndexInternal(0);
            EXPECT_EQ(a.getBody0(), &kits.boxes[secondSmaller ? 1 : 0]);
            EXPECT_EQ(b.getBody0(), &bullets.boxes[secondSmaller ? 1 : 0]);
            for (int i = 0; i < a.getNumContacts(); ++i) {
                const btManifoldPoint& p = a.getContactPoint(i);
                const btManifoldPoint& q = b.getContactPoint(i);
                EXPECT_EQ(p.getDistance(), q.getDistance());
                EXPECT_EQ(p.m_normalWorldOnB, q.m_normalWorldOnB);
                EXPECT_EQ(p.m_localPointA, q.m_localPointA);
                EXPECT_EQ(p.m_localPointB, q.m_localPointB);
            }
        }
    }
}

TEST(BulletDispatcher, PairKeepsItsManifoldUntilItLeaves)
{
    BoxPair pair(true, kCases[0].place, 0.0);
    pair.Detect();
    ASSERT_EQ(pair.dispatcher->getNumManifolds(), 1);
    // Apart, bounding boxes still overlapping: the points go, the manifold stays.
    pair.Place(kCases[2].place, kCases[2].turn);
    pair.Detect();
    ASSERT_EQ(pair.world->getPairCache()->getNumOverlappingPairs(), 1);
    EXPECT_EQ(pair.dispatcher->getNumManifolds(), 1);
    EXPECT_EQ(pair.Points(), 0);
    // Touching again: the same manifold takes the new points.
    pair.Place(kCases[0].place, 0.0);
    pair.Detect();
    EXPECT_EQ(pair.dispatcher->getNumManifolds(), 1);
    EXPECT_GT(pair.Points(), 0);
    // The pair leaves with the box.
    pair.world->removeCollisionObject(&pair.boxes[1]);
    EXPECT_EQ(pair.dispatcher->getNumManifolds(), 0);
}

// The pairs a near callback was given, in turn.
std::vector<std::pair<int, int>> g_visited;

void record_pair(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info)
{
    g_visited.emplace_back(pair.m_pProxy0->getUid(), pair.m_pProxy1->getUid());
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

TEST(BulletDispatcher, PassGivesEveryPairInTheCachesOrder)
{
    // A row of 40 boxes, each overlapping its neighbours, added in a scrambled order so that the
    // cache's order is neither the order of the boxes nor of their ids.
    btDefaultCollisionConfiguration configuration;
    btBoxShape shape(btVector3(0.5, 0.5, 0.5));
    std::vector<std::pair<int, int>> orders[2];
    for (int kits = 0; kits < 2; ++kits) {
        std::unique_ptr<btCollisionDispatcher> dispatcher;
        if (kits)
            dispatcher = std::make_unique<CBulletDispatcher>(&configuration);
        else
            dispatcher = std::make_unique<btCollisionDispatcher>(&configuration);
        dispatcher->setNearCallback(record_pair);
        btDbvtBroadphase broadphase;
        btCollisionWorld world(dispatcher.get(), &broadphase, &configuration);
        std::vector<btCollisionObject> boxes(40);
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            btCollisionObject& box = boxes[(i * 17) % boxes.size()];
            box.setCollisionShape(&shape);
            box.setWorldTransform(btTransform(btQuaternion::getIdentity(),
                                              btVector3(0.8 * double((i * 17) % boxes.size()), 0, 0)));
            world.addCollisionObject(&box);
        }
        g_visited.clear();
        world.performDiscreteCollisionDetection();
        const btBroadphasePairArray& pairs = world.getPairCache()->getOverlappingPairArray();
        std::vector<std::pair<int, int>> cached;
        for (int i = 0; i < pairs.size(); ++i)
            cached.emplace_back(pairs[i].m_pProxy0->getUid(), pairs[i].m_pProxy1->getUid());
        EXPECT_EQ(g_visited, cached) << (kits ? "kit's dispatcher" : "Bullet's dispatcher");
        orders[kits] = g_visited;
        for (btCollisionObject& box : boxes)
            world.removeCollisionObject(&box);
    }
    EXPECT_EQ(orders[0].size(), 39u);
    EXPECT_EQ(orders[1], orders[0]);
}

TEST(BulletDispatcher, ListsAndMakesManifoldsAsBulletsOwn)
{
    // The kit's dispatcher keeps Bullet's list of manifolds itself (each manifold knows its place;
    // the last one fills a place given back) and makes each manifold with the thresholds Bullet's
    // would; the solver's islands and the contact tracker walk that list. Balls of three sizes
    // (Bullet's own algorithms, which make a pair's manifold with the pair), some with a contact
    // processing threshold of their own, move about, leave and come back: the list holds the same
    // pairs in the same order with either dispatcher, with the same thresholds and points.
    using Entry = std::tuple<int, int, double, double, int>;
    struct Side {
        btDefaultCollisionConfiguration configuration;
        std::unique_ptr<btCollisionDispatcher> dispatcher;
        btDbvtBroadphase broadphase;
        std::unique_ptr<btCollisionWorld> world;
        std::vector<btCollisionObject> balls;
        std::vector<bool> in;
        Side(bool kits, int count)
        {
            if (kits)
                dispatcher = std::make_unique<CBulletDispatcher>(&configuration);
            else
                dispatcher = std::make_unique<btCollisionDispatcher>(&configuration);
            world = std::make_unique<btCollisionWorld>(dispatcher.get(), &broadphase, &configuration);
            balls.resize(std::size_t(count));
            in.assign(std::size_t(count), false);
        }
        ~Side()
        {
            for (std::size_t i = 0; i < balls.size(); ++i)
                if (in[i])
                    world->removeCollisionObject(&balls[i]);
        }
        void Toggle(std::size_t i)
        {
            if (in[i])
                world->removeCollisionObject(&balls[i]);
            else
                world->addCollisionObject(&balls[i]);
            in[i] = !in[i];
        }
        std::vector<Entry> Manifolds() const
        {
            std::vector<Entry> entries;
            for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
                const btPersistentManifold& m = *dispatcher->getManifoldByIndexInternal(i);
                entries.emplace_back(m.getBody0()->getUserIndex(), m.getBody1()->getUserIndex(),
                                     m.getContactBreakingThreshold(), m.getContactProcessingThreshold(),
                                     m.getNumContacts());
            }
            return entries;
        }
    };
    constexpr int kBalls = 80;
    btSphereShape shapes[] = {btSphereShape(0.3), btSphereShape(0.5), btSphereShape(0.8)};
    Side kits(true, kBalls), bullets(false, kBalls);
    std::mt19937 random(6);
    const auto uniform = [&random](double low, double high) {
        return low + (high - low) * static_cast<double>(random()) / static_cast<double>(std::mt19937::max());
    };
    for (int i = 0; i < kBalls; ++i) {
        const btTransform at(btQuaternion::getIdentity(), btVector3(uniform(0, 5), uniform(0, 5), uniform(0, 5)));
        for (Side* side : {&kits, &bullets}) {
            btCollisionObject& ball = side->balls[std::size_t(i)];
            ball.setUserIndex(i);
            ball.setCollisionShape(&shapes[i % 3]);
            ball.setWorldTransform(at);
            if (i % 4 == 1)
                ball.setContactProcessingThreshold(0.05);
            side->Toggle(std::size_t(i));
        }
    }
    int dropped = 0;  // manifolds that went, over the life
    for (int step = 0; step < 150; ++step) {
        for (int i = 0; i < kBalls; ++i) {
            if (random() % 2 == 0)
                continue;
            const btVector3 by(uniform(-0.15, 0.15), uniform(-0.15, 0.15), uniform(-0.15, 0.15));
            for (Side* side : {&kits, &bullets}) {
                btCollisionObject& ball = side->balls[std::size_t(i)];
                ball.getWorldTransform().setOrigin(ball.getWorldTransform().getOrigin() + by);
            }
        }
        if (step % 5 == 0) {
            const std::size_t i = random() % kBalls;
            kits.Toggle(i);
            bullets.Toggle(i);
        }
        const int before = bullets.dispatcher->getNumManifolds();
        kits.world->performDiscreteCollisionDetection();
        bullets.world->performDiscreteCollisionDetection();
        const std::vector<Entry> listed = bullets.Manifolds();
        ASSERT_EQ(kits.Manifolds(), listed) << "step " << step;
        dropped += std::max(0, before - static_cast<int>(listed.size()));
    }
    EXPECT_GT(kits.dispatcher->getNumManifolds(), 60);
    EXPECT_GT(dropped, 100);
}

// A crowd's manifolds outgrow the dispatcher's first blocks into large ones; every manifold is
// still made, kept and given back.
TEST(BulletDispatcher, ManyManifoldsAreMadeAndGivenBack)
{
    btDefaultCollisionConfiguration configuration;
    CBulletDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    btBoxShape shape(btVector3(0.5, 0.5, 0.5));
    // 13,200 boxes in pairs that touch face on face, the pairs 3 apart: more manifolds than the
    // first blocks and one large block hold.
    constexpr int kPairs = 6600;
    std::vector<btCollisionObject> boxes(2 * kPairs);
    for (int i = 0; i < kPairs; ++i) {
        for (int j = 0; j < 2; ++j) {
            btCollisionObject& box = boxes[std::size_t(2 * i + j)];
            box.setCollisionShape(&shape);
            box.setWorldTransform(
                btTransform(btQuaternion::getIdentity(), btVector3(3.0 * (i % 100), 3.0 * (i / 100), 0.95 * j)));
            world.addCollisionObject(&box);
        }
    }
    world.performDiscreteCollisionDetection();
    ASSERT_EQ(dispatcher.getNumManifolds(), kPairs);
    for (int i = 0; i < dispatcher.getNumManifolds(); ++i)
        EXPECT_GT(dispatcher.getManifoldByIndexInternal(i)->getNumContacts(), 0) << i;
    // Half the pairs part: their manifolds go, and the places are taken again by new pairs.
    for (int i = 0; i < kPairs; i += 2)
        world.removeCollisionObject(&boxes[std::size_t(2 * i + 1)]);
    EXPECT_EQ(dispatcher.getNumManifolds(), kPairs / 2);
    for (int i = 0; i < kPairs; i += 2)
        world.addCollisionObject(&boxes[std::size_t(2 * i + 1)]);
    world.performDiscreteCollisionDetection();
    EXPECT_EQ(dispatcher.getNumManifolds(), kPairs);
    for (btCollisionObject& box : boxes)
        world.removeCollisionObject(&box);
    EXPECT_EQ(dispatcher.getNumManifolds(), 0);
}
