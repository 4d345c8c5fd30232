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
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

#include <memory>
#include <utility>
#include <vector>

#include "platform/physics/BulletDispatcher.h"

namespace {

// Two unit boxes, the first at the origin, in a collision world on the given dispatcher.
struct BoxPair {
    btDefaultCollisionConfiguration configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    btDbvtBroadphase broadphase;
    std::unique_ptr<btCollisionWorld> world;
    btBoxShape shape{btVector3(0.5, 0.5, 0.5)};
    btCollisionObject boxes[2];

    BoxPair(bool kits, const btVector3& place, double turn)
    {
        if (kits)
            dispatcher = std::make_unique<CBulletDispatcher>(&configuration);
        else
            dispatcher = std::make_unique<btCollisionDispatcher>(&configuration);
        world = std::make_unique<btCollisionWorld>(dispatcher.get(), &broadphase, &configuration);
        for (btCollisionObject& box : boxes)
            box.setCollisionShape(&shape);
        Place(place, turn);
        for (btCollisionObject& box : boxes)
            world->addCollisionObject(&box);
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
};

const Case kCases[] = {
    {"face on face", btVector3(0.95, 0.0, 0.0), 0.0, true},
    {"edge into face", btVector3(1.2, 0.0, 0.0), SIMD_PI / 4, true},
    // Turned about z and set along the diagonal: the boxes' bounding boxes overlap, the boxes
    // are 0.2 apart.
    {"bounding boxes only", btVector3(1.0, 1.0, 0.0), SIMD_PI / 4, false},
};

} // namespace

TEST(BulletDispatcher, ManifoldOnlyForPairsThatTouch)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        BoxPair kits(true, c.place, c.turn), bullets(false, c.place, c.turn);
        kits.Detect();
        bullets.Detect();
        ASSERT_EQ(kits.world->getPairCache()->getNumOverlappingPairs(), 1);
        EXPECT_EQ(kits.dispatcher->getNumManifolds(), c.touching ? 1 : 0);
        EXPECT_EQ(kits.Points(), bullets.Points());
        EXPECT_EQ(kits.Points() > 0, c.touching);
        if (c.touching) {
            const btPersistentManifold& a = *kits.dispatcher->getManifoldByIndexInternal(0);
            const btPersistentManifold& b = *bullets.dispatcher->getManifoldByIndexInternal(0);
            EXPECT_EQ(a.getBody0(), &kits.boxes[0]);
            for (int i = 0; i < a.getNumContacts(); ++i)
                EXPECT_DOUBLE_EQ(a.getContactPoint(i).getDistance(), b.getContactPoint(i).getDistance());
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
