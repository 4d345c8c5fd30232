// What the kit's environment relies on in Bullet's world: where the world keeps its bodies and how
// it takes one out, the user slots it leaves to the kit, and the clock by which it puts bodies to
// sleep (which the kit's rest rule restarts).

#include <gtest/gtest.h>

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletDynamics/ConstraintSolver/btPoint2PointConstraint.h>

#include <memory>
#include <set>
#include <vector>

#include "BulletTestWorld.h"
#include "PhysTestWorld.h"
#include "platform/physics/BulletBody.h"
#include "platform/physics/BulletEnvironment.h"
#include "platform/physics/BulletKitSettings.h"

namespace {

// Every body in the world lies in Bullet's lists where the kit records it: in the list of
// collision objects at the place the body keeps, and, if it moves, in the list of moving bodies at
// the kit's slot; the lists hold nothing else. Its second user index is its proxy's number, which
// no other proxy that can meet one has (Bullet's pair cache finds a pair by its proxies' numbers);
// a proxy that meets nothing has none.
void expect_where_recorded(CBulletEnvironment& env, const std::vector<std::unique_ptr<CPhysBody>>& bodies)
{
    btDiscreteDynamicsWorld& world = env.GetWorld();
    const btCollisionObjectArray& objects = world.getCollisionObjectArray();
    const btAlignedObjectArray<btRigidBody*>& movable = world.getNonStaticRigidBodies();
    int inside = 0, moving = 0;
    std::set<int> numbers;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        CBulletBody* body = bodies[i] ? bullet_body(*bodies[i]) : nullptr;
        if (!body || body->GetWorldPlace() != CBulletBody::WorldPlace::Inside)
            continue;
        const btRigidBody* rigid = body->GetRigidBody();
        ++inside;
        const int at = rigid->getWorldArrayIndex();
        ASSERT_TRUE(at >= 0 && at < objects.size() && objects[at] == rigid) << "body " << i;
        if (!rigid->isStaticOrKinematicObject()) {
            ++moving;
            const int slot = body->m_movableSlot;
            ASSERT_TRUE(slot >= 0 && slot < movable.size() && movable[slot] == rigid) << "body " << i;
        }
        const int number = rigid->getBroadphaseHandle()->getUid();
        EXPECT_EQ(rigid->getUserIndex2(), number) << "body " << i;
        int group = 0, mask = 0;
        body->GetWorldFilter(group, mask);
        if (group != 0 && mask != 0)
            EXPECT_TRUE(number > 0 && numbers.insert(number).second) << "body " << i;
        else
            EXPECT_EQ(number, 0) << "body " << i;
    }
    EXPECT_EQ(objects.size(), inside);
    EXPECT_EQ(movable.size(), moving);
}

}  // namespace

TEST(BulletWorld, KeepsItsBodiesWhereTheKitRecordsThem)
{
    // The kit puts the bodies that enter together into the world's lists in the order they were
    // made and numbers their proxies so, and takes a leaving body out of the list of moving bodies
    // from the front, where Bullet looks for it. That holds while Bullet adds a body at the end of
    // each list, takes one out of its collision objects by the place the body keeps, and out of the
    // moving bodies by moving the last into its place. Bodies enter as a crowd (one bulk entry) and
    // a few at a time (in a shuffled order), tracked, untracked, fixed; they leave in several orders.
    auto created = CPhysEnvironment::Create();
    auto& env = static_cast<CBulletEnvironment&>(*created);
    env.SetGravity({0.0, -9.81, 0.0});
    std::vector<std::unique_ptr<CPhysBody>> bodies;
    const auto make = [&](int count) {
        const std::size_t first = bodies.size();
        for (int n = 0; n < count; ++n) {
            const int i = static_cast<int>(bodies.size());
            const bool fixed = i % 7 == 0 || i % 13 == 0;
            bodies.push_back(env.CreateBall(phys_template("ball", fixed), 0.3, kUnrotated,
                                            {(i % 20) * 1.0, (i / 20 % 20) * 1.0, (i / 400) * 1.0}));
            if (i % 11 != 0 && i % 13 != 0)
                bodies.back()->EnableCollisionTracking();
        }
        env.SimulateUntil(env.GetTime() + 0.02);
        // Those that entered together lie in the lists, and are numbered, in the order they were made.
        int lastPlace = -1, lastId = 0;
        for (std::size_t i = first; i < bodies.size(); ++i) {
            const btRigidBody* rigid = bullet_body(*bodies[i])->GetRigidBody();
            if (bullet_body(*bodies[i])->GetWorldPlace() != CBulletBody::WorldPlace::Inside)
                continue;
            EXPECT_GT(rigid->getWorldArrayIndex(), lastPlace) << "body " << i;
            lastPlace = rigid->getWorldArrayIndex();
            if (rigid->getBroadphaseHandle()->getUid() > 0) {
                EXPECT_GT(rigid->getBroadphaseHandle()->getUid(), lastId) << "body " << i;
                lastId = rigid->getBroadphaseHandle()->getUid();
            }
        }
    };
    const auto remove_where = [&](auto pick) {
        for (std::size_t i = 0; i < bodies.size(); ++i)
            if (bodies[i] && pick(i))
                bodies[i].reset();
        expect_where_recorded(env, bodies);
        env.SimulateUntil(env.GetTime() + 0.02);
        expect_where_recorded(env, bodies);
    };
    make(300);
    expect_where_recorded(env, bodies);
    make(40);
    expect_where_recorded(env, bodies);
    remove_where([](std::size_t i) { return i % 3 == 0; });
    make(30);
    remove_where([](std::size_t i) { return i > 250 && i < 320; });
    remove_where([](std::size_t i) { return i % 5 == 1 || i == 2; });
    for (std::size_t i = bodies.size(); i-- > 0;) {
        if (bodies[i] && i % 2 == 0) {
            bodies[i].reset();
            expect_where_recorded(env, bodies);
        }
    }
    remove_where([](std::size_t) { return true; });
    EXPECT_EQ(env.GetWorld().getNumCollisionObjects(), 0);
}

TEST(BulletWorld, LeavesTheKitsUserSlotsAlone)
{
    // The kit keeps its body behind a body's user pointer, the body's number (by which the solver
    // orders contacts) in its second user index, the pair cache's partner slot in its third, and a
    // joint's number in its user constraint id. Bullet's own world, stepping a pile on a floor with
    // a compound and a joint until it sleeps, taking bodies out and putting them back, never writes
    // them.
    btBoxShape box(btVector3(0.5, 0.5, 0.5));
    btBoxShape small(btVector3(0.3, 0.3, 0.3));
    btCompoundShape pieces;
    pieces.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(-0.6, 0, 0)), &box);
    pieces.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0.6, 0, 0)), &box);
    BulletFloorWorld world;
    world.Add(2.0, pieces, btTransform(btQuaternion::getIdentity(), btVector3(0, 0.5, 0)));
    for (int i = 0; i < 12; ++i)
        world.Add(1.0, i % 2 ? box : small,
                  btTransform(btQuaternion::getIdentity(), btVector3((i % 4) * 0.9 - 1.3, 1.6 + (i / 4) * 1.1, 0)));
    const std::vector<std::unique_ptr<btRigidBody>>& bodies = world.bodies;
    std::vector<int> marks(bodies.size());
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        bodies[i]->setUserPointer(&marks[i]);
        bodies[i]->setUserIndex2(1000 + static_cast<int>(i));
        bodies[i]->setUserIndex3(2000 + static_cast<int>(i));
    }
    btPoint2PointConstraint joint(*bodies[2], *bodies[3], btVector3(0.45, 0, 0), btVector3(-0.45, 0, 0));
    joint.setUserConstraintId(77);
    world.world->addConstraint(&joint, true);
    const auto expect_marks = [&] {
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            EXPECT_EQ(bodies[i]->getUserPointer(), &marks[i]) << "body " << i;
            EXPECT_EQ(bodies[i]->getUserIndex2(), 1000 + static_cast<int>(i)) << "body " << i;
            EXPECT_EQ(bodies[i]->getUserIndex3(), 2000 + static_cast<int>(i)) << "body " << i;
        }
        EXPECT_EQ(joint.getUserConstraintId(), 77);
    };
    world.Step(5 * 120);
    for (const auto& body : bodies)
        EXPECT_EQ(body->getActivationState(), ISLAND_SLEEPING);
    expect_marks();
    for (std::size_t i = 4; i < bodies.size(); i += 2)
        world.world->removeRigidBody(bodies[i].get());
    for (std::size_t i = 4; i < bodies.size(); i += 2)
        world.world->addRigidBody(bodies[i].get());
    world.Step(60);
    expect_marks();
    world.world->removeConstraint(&joint);
}

TEST(BulletWorld, SleepClockIsTheOneTheRestRuleRestarts)
{
    // The kit's rest rule reads how long Bullet has found a body slower than its sleep speeds (a
    // step's length more for each slow step, none after a fast one), and starts that time again
    // for a body that is not at rest, which keeps its island awake; Bullet puts an island to sleep
    // once that time passed two seconds for all its bodies. Three balls on a floor: one resting,
    // one resting whose time the kit's way restarts every step, one rolling faster than the sleep
    // speed.
    btSphereShape shape(0.5);
    BulletFloorWorld world;
    std::vector<btRigidBody*> balls;
    for (int i = 0; i < 3; ++i) {
        balls.push_back(&world.Add(1.0, shape, btTransform(btQuaternion::getIdentity(), btVector3(5.0 * i, 0.5, 0))));
        balls.back()->setSleepingThresholds(kSleepLinearSpeed, kSleepAngularSpeed);
    }
    btRigidBody& resting = *balls[0];
    btRigidBody& kept = *balls[1];
    btRigidBody& rolling = *balls[2];
    rolling.setLinearVelocity(btVector3(1, 0, 0));
    rolling.setAngularVelocity(btVector3(0, 0, -2));
    const double h = 1.0 / 120;
    double slowFor = 0.0;
    int asleepAt = -1;
    for (int step = 1; step <= 3 * 120; ++step) {
        world.Step();
        if (asleepAt < 0 && resting.getActivationState() == ISLAND_SLEEPING) {
            asleepAt = step;
        } else if (asleepAt < 0) {
            slowFor += h;
            ASSERT_EQ(resting.getDeactivationTime(), slowFor) << "step " << step;
        }
        EXPECT_EQ(rolling.getDeactivationTime(), 0.0) << "step " << step;
        // The rest rule's restart.
        EXPECT_NE(kept.getActivationState(), ISLAND_SLEEPING) << "step " << step;
        kept.setDeactivationTime(0.0);
        if (kept.getActivationState() == WANTS_DEACTIVATION)
            kept.setActivationState(ACTIVE_TAG);
    }
    // Asleep once its time passed two seconds: within the step after.
    EXPECT_GE(asleepAt, 240);
    EXPECT_LE(asleepAt, 242);
    EXPECT_NE(rolling.getActivationState(), ISLAND_SLEEPING);
}
