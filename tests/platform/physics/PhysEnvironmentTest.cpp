#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "PhysTestWorld.h"

namespace {

struct Falling {
    std::unique_ptr<CPhysEnvironment> env = CPhysEnvironment::Create();
    std::unique_ptr<CPhysBody> ball;
    Falling()
    {
        env->SetGravity({0.0, -9.81, 0.0});
        ball = env->CreateBall(phys_template("ball"), 0.5, kUnrotated, {0.0, 0.0, 0.0});
    }
};

class CountingListener : public CPhysCollisionListener {
public:
    void OnCollision(const PhysCollision& c) override
    {
        ++count;
        partners.push_back(c.bodies[1]->GetName());
    }
    int count = 0;
    std::vector<std::string> partners;
};

class RecordingController : public CPhysController {
public:
    void DoStep(double dt, const std::vector<CPhysBody*>& bodies) override
    {
        ++calls;
        lastDt = dt;
        last = bodies;
    }
    int calls = 0;
    double lastDt = 0.0;
    std::vector<CPhysBody*> last;
};

bool holds(const std::vector<CPhysBody*>& set, const CPhysBody* body)
{
    return std::find(set.begin(), set.end(), body) != set.end();
}

}  // namespace

TEST(PhysEnvironment, FallDependsOnlyOnTheTimeReached)
{
    Falling even, uneven;
    run_frames(*even.env, 1.0, 0.01);
    const double cuts[] = {0.003, 0.1, 0.1003, 0.2, 0.41, 0.4101, 0.6, 0.77, 0.99, 1.0};
    for (double t : cuts)
        uneven.env->SimulateUntil(t);

    EXPECT_EQ(even.env->GetTime(), 1.0);
    EXPECT_EQ(uneven.env->GetTime(), 1.0);
    EXPECT_EQ(even.ball->GetPosition(), uneven.ball->GetPosition());
    // Free fall: 0.5 g t^2, within what the fixed step's integration adds.
    EXPECT_NEAR(even.ball->GetPosition()[1], -4.905, 0.06);
    EXPECT_NEAR(even.ball->GetLinearVelocity()[1], -9.81, 0.01);
}

TEST(PhysEnvironment, BigJumpIsClampedAndTimeNeverGoesBack)
{
    Falling jumped, reference;
    jumped.env->SimulateUntil(2.0);
    EXPECT_EQ(jumped.env->GetTime(), 2.0);
    EXPECT_NEAR(jumped.ball->GetPosition()[1], -0.5 * 9.81 * 0.25 * 0.25, 0.02);

    jumped.env->SimulateUntil(1.0);  // earlier: nothing happens
    EXPECT_EQ(jumped.env->GetTime(), 2.0);
    jumped.env->SimulateUntil(2.1);

    reference.env->SimulateUntil(0.25);
    reference.env->SimulateUntil(0.35);
    EXPECT_EQ(jumped.ball->GetPosition(), reference.ball->GetPosition());
}

TEST(PhysEnvironment, CollisionTrackingDecidesWhetherABallStopsOnTheFloor)
{
    for (bool tracking : {false, true}) {
        auto env = CPhysEnvironment::Create();
        env->SetGravity({0.0, -9.81, 0.0});
        auto floor = make_floor(*env);
        PhysTemplate t = phys_template("ball");
        t.stiffness = 0.0;
        auto ball = env->CreateBall(t, 0.5, kUnrotated, {0.0, 2.0, 0.0});
        if (tracking)
            ball->EnableCollisionTracking();
        EXPECT_EQ(ball->IsCollisionTracking(), tracking);
        run_frames(*env, 2.0);
        if (tracking)
            EXPECT_NEAR(ball->GetPosition()[1], 0.5, 0.03);
        else
            EXPECT_LT(ball->GetPosition()[1], -10.0);
    }
}

TEST(PhysEnvironment, FastSmallBallDoesNotJumpThroughAThinWall)
{
    auto env = CPhysEnvironment::Create();
    // A wall slab 0.02 thick, as the walls of a scene's limit box.
    std::vector<PhysVec3> slab = box_corners(1000.0, 0.01, 1000.0);
    for (PhysVec3& c : slab)
        c[1] -= 0.01;
    auto wall = env->CreateConvexBody(phys_template("wall", true), CPhysSurface::FromPointCloud(slab), kUnrotated,
                                      {0.0, 0.0, 0.0});
    wall->EnableCollisionTracking();
    PhysTemplate t = phys_template("pellet");
    t.stiffness = 0.0;
    auto pellet = env->CreateBall(t, 0.05, kUnrotated, {0.0, 0.77, 0.0});
    pellet->EnableCollisionTracking();
    pellet->AddLinearVelocity({0.0, -60.0, 0.0});  // half a unit per step: no step ends in the wall
    run_frames(*env, 0.5);
    EXPECT_GT(pellet->GetPosition()[1], 0.0);
}

TEST(PhysEnvironment, StiffnessMakesABallBounceButNeverHigherThanItFell)
{
    for (double stiffness : {0.0, 1.0}) {
        auto env = CPhysEnvironment::Create();
        env->SetGravity({0.0, -9.81, 0.0});
        auto floor = make_floor(*env);
        PhysTemplate t = phys_template("ball");
        t.stiffness = stiffness;
        auto ball = env->CreateBall(t, 0.5, kUnrotated, {0.0, 2.5, 0.0});
        ball->EnableCollisionTracking();
        run_frames(*env, 0.7);  // just after the first impact
        double highest = 0.0;
        for (int frame = 36; frame <= 250; ++frame) {
            env->SimulateUntil(frame * 0.02);
            highest = std::max(highest, ball->GetPosition()[1]);
        }
        if (stiffness == 0.0) {
            EXPECT_LT(highest, 0.55);
        } else {
            EXPECT_GT(highest, 1.5);
            EXPECT_LT(highest, 2.52);
        }
    }
}

TEST(PhysEnvironment, ListenerHearsEachImpactOnce)
{
    auto env = CPhysEnvironment::Create();
    env->SetGravity({0.0, -9.81, 0.0});
    auto floor = make_floor(*env);
    PhysTemplate t = phys_template("ball");
    t.stiffness = 0.0;
    auto ball = env->CreateBall(t, 0.5, kUnrotated, {0.0, 3.0, 0.0});
    ball->EnableCollisionTracking();
    CountingListener listener, removed;
    ball->AddCollisionListener(&listener);
    ball->AddCollisionListener(&listener);  // once is enough
    ball->AddCollisionListener(&removed);
    ball->RemoveCollisionListener(&removed);

    run_frames(*env, 4.0);  // the fall, then seconds of resting contact
    EXPECT_EQ(listener.count, 1);
    EXPECT_EQ(listener.partners, std::vector<std::string>{"floor"});
    EXPECT_EQ(removed.count, 0);

    ball->AddLinearVelocity({0.0, 6.0, 0.0});  // jump and land again
    run_frames(*env, 7.0);
    EXPECT_EQ(listener.count, 2);
}

TEST(PhysEnvironment, SensorKeepsItsSetAndItsControllerRunsEveryStep)
{
    auto env = CPhysEnvironment::Create();
    auto box = env->CreateConvexBody(phys_template("wind", true), CPhysSurface::FromPointCloud(box_corners(1, 1, 1)),
                                     kUnrotated, {0, 0, 0});
    box->MakeSensor();
    box->EnableCollisionTracking();
    RecordingController controller;
    controller.Attach(*box);

    auto make_ball = [&](const char* name, PhysVec3 at, bool tracking) {
        auto b = env->CreateBall(phys_template(name), 0.25, kUnrotated, at);
        if (tracking)
            b->EnableCollisionTracking();
        return b;
    };
    auto inside = make_ball("inside", {0.0, 0.0, 0.0}, true);
    auto outside = make_ball("outside", {5.0, 0.0, 0.0}, true);
    auto untracked = make_ball("untracked", {0.0, 0.5, 0.0}, false);
    auto crossing = make_ball("crossing", {-3.0, 0.0, 0.6}, true);
    crossing->AddLinearVelocity({3.0, 0.0, 0.0});

    env->SimulateUntil(0.25);
    EXPECT_EQ(box->GetOverlappingBodies(), std::vector<CPhysBody*>{inside.get()});
    run_frames(*env, 1.0);
    EXPECT_TRUE(holds(controller.last, crossing.get()));
    EXPECT_TRUE(holds(controller.last, inside.get()));
    EXPECT_FALSE(holds(controller.last, untracked.get()));
    run_frames(*env, 2.0);
    // The sensor does not stop what passes through it.
    EXPECT_NEAR(crossing->GetPosition()[0], 3.0, 1e-6);
    EXPECT_EQ(controller.last, std::vector<CPhysBody*>{inside.get()});
    EXPECT_EQ(controller.calls, 240);
    EXPECT_EQ(controller.lastDt, env->GetStep());

    inside.reset();  // a deleted body leaves the set at once
    EXPECT_TRUE(box->GetOverlappingBodies().empty());
    controller.Detach();
    run_frames(*env, 2.5);
    EXPECT_EQ(controller.calls, 240);
}

TEST(PhysEnvironment, SensorSetsFollowTheExactBoxesNotTheBroadPhaseMargins)
{
    // The broad phase's tree keeps a margin around every box, so bodies a few hundredths apart are
    // near each other there; a sensor's set holds only the bodies whose own boxes overlap its box.
    auto env = CPhysEnvironment::Create();
    auto box = env->CreateConvexBody(phys_template("field", true), CPhysSurface::FromPointCloud(box_corners(1, 1, 1)),
                                     kUnrotated, {0, 0, 0});
    box->MakeSensor();
    box->EnableCollisionTracking();
    auto near = env->CreateBall(phys_template("near"), 0.25, kUnrotated, {1.25 + 0.06, 0.0, 0.0});
    near->EnableCollisionTracking();
    auto touching = env->CreateBall(phys_template("touching"), 0.25, kUnrotated, {-1.2, 0.0, 0.0});
    touching->EnableCollisionTracking();
    env->SimulateUntil(0.25);
    EXPECT_EQ(box->GetOverlappingBodies(), std::vector<CPhysBody*>{touching.get()});
}

TEST(PhysEnvironment, ACrowdEnteringAtOnceMeetsTheWorldAndItself)
{
    // Hundreds of bodies made between two steps (a scene's load) enter the broad phase together;
    // they must meet what is already there and each other as single entries do.
    auto env = CPhysEnvironment::Create();
    env->SetGravity({0.0, -9.81, 0.0});
    auto floor = make_floor(*env);
    run_frames(*env, 0.1);
    constexpr int kColumns = 160;
    std::vector<std::unique_ptr<CPhysBody>> bottoms, tops;
    std::vector<CountingListener> listeners(2 * kColumns);
    std::vector<std::string> names;
    for (int i = 0; i < kColumns; ++i)
        names.push_back(std::string("b").append(std::to_string(i)));
    for (int i = 0; i < kColumns; ++i) {
        const double x = (i % 16) * 2.0 - 15.0, z = (i / 16) * 2.0 - 9.0;
        bottoms.push_back(env->CreateBall(phys_template(names[std::size_t(i)].c_str()), 0.25, kUnrotated, {x, 0.75, z}));
        tops.push_back(env->CreateBall(phys_template("top"), 0.25, kUnrotated, {x, 1.26, z}));
        for (CPhysBody* b : {bottoms.back().get(), tops.back().get()}) {
            b->EnableCollisionTracking();
            b->AddCollisionListener(&listeners[2 * std::size_t(i) + (b == tops.back().get() ? 1 : 0)]);
        }
    }
    run_frames(*env, 2.1);
    for (int i = 0; i < kColumns; ++i) {
        SCOPED_TRACE(i);
        // Elastic balls still bounce, but none went through the floor or through another.
        const double bottom = bottoms[std::size_t(i)]->GetPosition()[1];
        EXPECT_GT(bottom, 0.24);
        EXPECT_GT(tops[std::size_t(i)]->GetPosition()[1] - bottom, 0.49);
        ASSERT_FALSE(listeners[2 * std::size_t(i)].partners.empty());
        EXPECT_EQ(listeners[2 * std::size_t(i)].partners.front(), "floor");
        ASSERT_FALSE(listeners[2 * std::size_t(i) + 1].partners.empty());
        EXPECT_EQ(listeners[2 * std::size_t(i) + 1].partners.front(), names[std::size_t(i)]);
    }

    // Bodies that do not move are met at once too: a sensor made with a crowd at rest inside it.
    auto still = CPhysEnvironment::Create();
    auto field = still->CreateConvexBody(phys_template("field", true),
                                         CPhysSurface::FromPointCloud(box_corners(20, 1, 20)), kUnrotated, {0, 0, 0});
    field->MakeSensor();
    field->EnableCollisionTracking();
    std::vector<std::unique_ptr<CPhysBody>> crowd;
    for (int i = 0; i < 2 * kColumns; ++i) {
        crowd.push_back(still->CreateBall(phys_template("still"), 0.25, kUnrotated,
                                          {(i % 20) * 1.5 - 15.0, 0.0, (i / 20) * 1.5 - 15.0}));
        crowd.back()->EnableCollisionTracking();
    }
    still->SimulateUntil(0.02);
    EXPECT_EQ(field->GetOverlappingBodies().size(), crowd.size());
}

TEST(PhysEnvironment, BodiesLeavingInAnyOrderLeaveTheOthersMoving)
{
    // The world keeps a list of its moving bodies; whatever order bodies leave in, every body
    // still in the world goes on falling and none that left is stepped.
    auto env = CPhysEnvironment::Create();
    env->SetGravity({0.0, -9.81, 0.0});
    std::vector<std::unique_ptr<CPhysBody>> balls;
    for (int i = 0; i < 300; ++i)
        balls.push_back(env->CreateBall(phys_template("ball"), 0.25, kUnrotated, {i * 1.0, 0.0, 0.0}));
    run_frames(*env, 0.1);
    auto remove_where = [&](auto pick) {
        for (std::size_t i = 0; i < balls.size(); ++i)
            if (balls[i] && pick(i))
                balls[i].reset();
        const double before = env->GetTime();
        std::vector<double> heights;
        for (const auto& b : balls)
            heights.push_back(b ? b->GetPosition()[1] : 0.0);
        run_frames(*env, before + 0.1);
        for (std::size_t i = 0; i < balls.size(); ++i) {
            if (balls[i]) {
                EXPECT_LT(balls[i]->GetPosition()[1], heights[i] - 0.05) << "ball " << i;
            }
        }
    };
    remove_where([](std::size_t i) { return i % 3 == 0; });
    remove_where([](std::size_t i) { return i > 200; });
    remove_where([](std::size_t i) { return i % 7 == 1 || i == 2; });
    for (std::size_t i = balls.size(); i-- > 0;) {
        if (balls[i] && i % 2 == 0) {
            balls[i].reset();
        }
    }
    remove_where([](std::size_t) { return false; });
}

TEST(PhysEnvironment, TouchingBodiesLeaveWithTheirOwnPairs)
{
    // A pile of boxes side by side on the floor, each touching its neighbours. Bodies leave in
    // several orders between steps; each takes its own pairs and contacts along and no other
    // (under AddressSanitizer a pair left behind is read in the next step), and the rest keep
    // resting where they lie and still report new impacts.
    auto env = CPhysEnvironment::Create();
    env->SetGravity({0.0, -9.81, 0.0});
    auto floor = make_floor(*env);
    constexpr int kSide = 8;
    std::vector<std::unique_ptr<CPhysBody>> boxes;
    std::vector<CountingListener> listeners(kSide * kSide);
    for (int i = 0; i < kSide * kSide; ++i) {
        const PhysVec3 at{(i % kSide) * 1.0, 0.5, (i / kSide) * 1.0};
        boxes.push_back(env->CreateConvexBody(phys_template("box"), CPhysSurface::Box({0.5, 0.5, 0.5}), kUnrotated, at));
        boxes.back()->EnableCollisionTracking();
        boxes.back()->AddCollisionListener(&listeners[std::size_t(i)]);
    }
    run_frames(*env, 0.5);
    auto remove_where = [&](auto pick) {
        for (std::size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i] && pick(i))
                boxes[i].reset();
        run_frames(*env, env->GetTime() + 0.2);
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            if (boxes[i]) {
                EXPECT_NEAR(boxes[i]->GetPosition()[1], 0.5, 0.05) << "box " << i;
            }
        }
    };
    remove_where([](std::size_t i) { return i % 5 == 2; });
    remove_where([](std::size_t i) { return i >= 40 && i % 2 == 0; });
    remove_where([](std::size_t i) { return i % 9 == 0; });
    // A ball dropped on a box that stayed is heard by that box (the knock may also bring a box
    // that only meets it along an edge into touch, which is heard too).
    const std::size_t kept = 1;
    ASSERT_TRUE(boxes[kept]);
    const int heard = listeners[kept].count;
    auto ball = env->CreateBall(phys_template("ball"), 0.2, kUnrotated,
                                {boxes[kept]->GetPosition()[0], 2.0, boxes[kept]->GetPosition()[2]});
    ball->EnableCollisionTracking();
    run_frames(*env, env->GetTime() + 1.0);
    EXPECT_GT(listeners[kept].count, heard);
    const std::vector<std::string>& partners = listeners[kept].partners;
    EXPECT_EQ(std::count(partners.begin() + heard, partners.end(), "ball"), 1);
    // The rest go in the order of the list, then the floor with the ball still on a box.
    boxes.clear();
    floor.reset();
    run_frames(*env, env->GetTime() + 0.2);
}

TEST(PhysEnvironment, ATornDownWorldLetsItsBodiesGoInAnyOrder)
{
    // A scene being emptied drops every pair and contact at once; its bodies, links and the
    // environment then go in whatever order their owners delete them (under the sanitizers a pair,
    // a manifold or an algorithm left behind or freed twice fails the test).
    for (int order = 0; order < 3; ++order) {
        SCOPED_TRACE(order);
        auto env = CPhysEnvironment::Create();
        env->SetGravity({0.0, -9.81, 0.0});
        auto floor = make_floor(*env);
        std::vector<std::unique_ptr<CPhysBody>> boxes;
        for (int i = 0; i < 60; ++i) {
            boxes.push_back(env->CreateConvexBody(phys_template("box"), CPhysSurface::Box({0.5, 0.5, 0.5}), kUnrotated,
                                                  {(i % 6) * 0.9, 0.5 + (i / 6) * 0.9, 0.0}));
            boxes.back()->EnableCollisionTracking();
        }
        auto link = env->CreateConstraint(*boxes[0], {0, 0, 0}, nullptr, 3, 3, *boxes[1]);
        run_frames(*env, 0.1);
        env->BeginTeardown();
        if (order == 1)
            std::reverse(boxes.begin(), boxes.end());
        if (order == 2)
            floor.reset();
        for (std::size_t i = 0; i < boxes.size(); i += 2)
            boxes[i].reset();
        boxes.clear();
        link.reset();
        floor.reset();
    }
}

TEST(PhysEnvironment, ControllerImpulsesHoldABodyAgainstGravity)
{
    struct Lift : CPhysController {
        void DoStep(double dt, const std::vector<CPhysBody*>& bodies) override
        {
            for (CPhysBody* b : bodies)
                b->ApplyCentralImpulse({0.0, 9.81 * b->GetMass() * dt, 0.0});
        }
    };
    auto env = CPhysEnvironment::Create();
    env->SetGravity({0.0, -9.81, 0.0});
    auto box = env->CreateConvexBody(phys_template("lift", true), CPhysSurface::FromPointCloud(box_corners(5, 5, 5)),
                                     kUnrotated, {0, 0, 0});
    box->MakeSensor();
    Lift lift;
    lift.Attach(*box);
    auto ball = env->CreateBall(phys_template("ball", false, 3.0), 0.25, kUnrotated, {0.0, 0.0, 0.0});
    ball->EnableCollisionTracking();
    run_frames(*env, 2.0);
    // Only the first step, before the set is known, lets gravity act.
    EXPECT_NEAR(ball->GetLinearVelocity()[1], -9.81 * env->GetStep(), 1e-9);
}

TEST(PhysEnvironment, GravityChangeReachesSleepingBodies)
{
    auto env = CPhysEnvironment::Create();
    env->SetGravity({0.0, -9.81, 0.0});
    auto floor = make_floor(*env);
    PhysTemplate t = phys_template("ball");
    t.stiffness = 0.0;
    t.roughness = 0.5;
    auto ball = env->CreateBall(t, 0.5, kUnrotated, {0.0, 0.6, 0.0});
    ball->EnableCollisionTracking();
    run_frames(*env, 5.0);  // settles and falls asleep
    env->SetGravity({0.0, 9.81, 0.0});
    run_frames(*env, 6.0);
    EXPECT_GT(ball->GetPosition()[1], 4.0);
}

TEST(PhysEnvironment, BodyPoseMassAndDamping)
{
    auto env = CPhysEnvironment::Create();
    // An off-centre hull turns about its centre of mass but reports the pose of its own origin.
    std::vector<PhysVec3> corners = box_corners(0.5, 0.5, 0.5);
    for (PhysVec3& c : corners)
        c[0] += 2.0;
    auto body = env->CreateConvexBody(phys_template("body"), CPhysSurface::FromPointCloud(corners),
                                      phys_quat_from_angles(0.0, std::numbers::pi / 2, 0.0), {1.0, 2.0, 3.0});
    const PhysVec3 angles = body->GetAngles();
    EXPECT_NEAR(angles[0], 0.0, 1e-12);
    EXPECT_NEAR(angles[1], std::numbers::pi / 2, 1e-12);
    EXPECT_NEAR(angles[2], 0.0, 1e-12);
    EXPECT_NEAR(distance(body->GetPosition(), {1.0, 2.0, 3.0}), 0.0, 1e-12);
    double rot[9], translation[3];
    body->GetTransform(rot, translation);
    // Ry(pi/2) takes x to -z: the first column is (0, 0, -1).
    EXPECT_NEAR(rot[0], 0.0, 1e-12);
    EXPECT_NEAR(rot[6], -1.0, 1e-12);
    EXPECT_NEAR(translation[1], 2.0, 1e-12);

    body->SetMass(2.0);
    body->Refresh();
    body->ApplyImpulse({0.0, 4.0, 0.0}, {1.0, 2.0, 1.0});  // through the centre of mass
    EXPECT_NEAR(distance(body->GetLinearVelocity(), {0.0, 2.0, 0.0}), 0.0, 1e-12);
    EXPECT_NEAR(distance(body->GetAngularVelocity(), {0.0, 0.0, 0.0}), 0.0, 1e-12);

    body->SetLinearDamping(0.5);
    run_frames(*env, 1.0);
    EXPECT_NEAR(body->GetLinearVelocity()[1], 2.0 * std::exp(-0.5), 1e-9);
    EXPECT_EQ(body->GetLinearDamping(), 0.5);
    body->SetAngularDamping(2, 1000.0);
    EXPECT_EQ(body->GetAngularDamping(2), 1000.0);
    EXPECT_EQ(body->GetAngularDamping(7), 0.0);
}

// Damping made with the body, set later, taken off again, and a damped body deleted among others:
// each body slows by its own values only.
TEST(PhysEnvironment, DampingFollowsEachBodysValuesAsTheyChange)
{
    auto env = CPhysEnvironment::Create();
    PhysTemplate damped = phys_template("a");
    damped.linearDamping = 0.5;
    auto a = env->CreateBall(damped, 0.5, kUnrotated, {0.0, 0.0, 0.0});
    auto b = env->CreateBall(phys_template("b"), 0.5, kUnrotated, {0.0, 10.0, 0.0});
    auto c = env->CreateBall(phys_template("c"), 0.5, kUnrotated, {0.0, 20.0, 0.0});
    auto d = env->CreateBall(damped, 0.5, kUnrotated, {0.0, 30.0, 0.0});
    for (CPhysBody* body : {a.get(), b.get(), c.get(), d.get()})
        body->AddLinearVelocity({2.0, 0.0, 0.0});
    b->SetLinearDamping(0.5);
    run_frames(*env, 1.0);
    EXPECT_NEAR(a->GetLinearVelocity()[0], 2.0 * std::exp(-0.5), 1e-9);
    EXPECT_NEAR(b->GetLinearVelocity()[0], 2.0 * std::exp(-0.5), 1e-9);
    EXPECT_NEAR(c->GetLinearVelocity()[0], 2.0, 1e-9);
    a.reset(); // the first damped body goes; the last takes its place
    b->SetLinearDamping(0.0);
    c->SetAngularDamping(1, 0.25);
    c->SetAngularDamping(1, 0.0);
    run_frames(*env, 2.0);
    EXPECT_NEAR(b->GetLinearVelocity()[0], 2.0 * std::exp(-0.5), 1e-9);
    EXPECT_NEAR(c->GetLinearVelocity()[0], 2.0, 1e-9);
    EXPECT_NEAR(d->GetLinearVelocity()[0], 2.0 * std::exp(-1.0), 1e-9);
}

// Balls of one radius share their shape: each still rests at its own radius above the floor,
// also a ball made after one of another size has gone.
TEST(PhysEnvironment, BallsRestAtTheirOwnRadius)
{
    auto env = CPhysEnvironment::Create();
    env->SetGravity({0.0, -9.81, 0.0});
    auto floor = make_floor(*env);
    PhysTemplate inelastic = phys_template("ball");
    inelastic.stiffness = 0.0;
    std::vector<std::unique_ptr<CPhysBody>> balls;
    for (double r : {0.5, 1.0, 0.5}) {
        balls.push_back(env->CreateBall(inelastic, r, kUnrotated, {5.0 * double(balls.size()), 3.0, 0.0}));
        balls.back()->EnableCollisionTracking();
    }
    run_frames(*env, 3.0);
    EXPECT_NEAR(balls[0]->GetPosition()[1], 0.5, 0.02);
    EXPECT_NEAR(balls[1]->GetPosition()[1], 1.0, 0.02);
    EXPECT_NEAR(balls[2]->GetPosition()[1], 0.5, 0.02);
    balls[1].reset();
    balls[1] = env->CreateBall(inelastic, 2.0, kUnrotated, {5.0, 4.0, 0.0});
    balls[1]->EnableCollisionTracking();
    run_frames(*env, 6.0);
    EXPECT_NEAR(balls[1]->GetPosition()[1], 2.0, 0.02);
    EXPECT_NEAR(balls[2]->GetPosition()[1], 0.5, 0.02);
}

TEST(PhysEnvironment, FixedBodiesDoNotMove)
{
    auto env = CPhysEnvironment::Create();
    env->SetGravity({0.0, -9.81, 0.0});
    auto fixed = env->CreateBall(phys_template("fixed", true), 1.0, kUnrotated, {0.0, 5.0, 0.0});
    fixed->AddLinearVelocity({1.0, 0.0, 0.0});
    fixed->ApplyImpulse({0.0, 10.0, 0.0}, {0.0, 6.0, 0.0});
    run_frames(*env, 1.0);
    EXPECT_TRUE(fixed->IsFixed());
    EXPECT_EQ(fixed->GetPosition(), (PhysVec3{0.0, 5.0, 0.0}));
}

// Fixed bodies keep their bounding boxes between steps; moving one must move its box too, or a
// falling ball would pass through the floor at its new place and stop at its old one.
TEST(PhysEnvironment, MovedFixedBodyStopsWhatFallsOnItAtItsNewPlace)
{
    auto env = CPhysEnvironment::Create();
    env->SetGravity({0.0, -9.81, 0.0});
    auto floor = make_floor(*env);
    run_frames(*env, 0.1);
    floor->SetPose(kUnrotated, {0.0, -3.0, 0.0});
    PhysTemplate t = phys_template("ball");
    t.stiffness = 0.0;
    auto ball = env->CreateBall(t, 0.5, kUnrotated, {0.0, 1.0, 0.0});
    ball->EnableCollisionTracking();
    run_frames(*env, 3.0);
    EXPECT_NEAR(ball->GetPosition()[1], -2.5, 0.03);
}

// Bodies enter the world at the next step, whatever happens to them before: tracking switched on
// before or after the first step, a fixed body that meets nothing and later gets tracking, bodies
// deleted before they entered.
TEST(PhysEnvironment, BodiesCollideWhicheverWayTheyEnteredTheWorld)
{
    auto env = CPhysEnvironment::Create();
    env->SetGravity({0.0, -9.81, 0.0});
    auto floor = env->CreateConvexBody(phys_template("floor", true), CPhysSurface::Box({50.0, 0.5, 50.0}), kUnrotated,
                                       {0.0, -0.5, 0.0});
    PhysTemplate t = phys_template("ball");
    t.stiffness = 0.0;
    std::vector<std::unique_ptr<CPhysBody>> balls;
    for (int i = 0; i < 6; ++i)
        balls.push_back(env->CreateBall(t, 0.5, kUnrotated, {2.0 * i, 1.0, 0.0}));
    balls[0]->EnableCollisionTracking();
    balls[1]->EnableCollisionTracking();
    balls[1]->EnableCollisionTracking();  // a second time changes nothing
    balls[2].reset();                     // deleted while waiting to enter
    run_frames(*env, 0.1);
    // The floor met nothing so far: every ball fell past its top.
    EXPECT_LT(balls[0]->GetPosition()[1], 1.0);
    floor->EnableCollisionTracking();
    balls[3]->EnableCollisionTracking();  // already in the world, without tracking
    balls[4].reset();
    run_frames(*env, 3.0);
    for (int i : {0, 1, 3})
        EXPECT_NEAR(balls[i]->GetPosition()[1], 0.5, 0.03) << i;
    EXPECT_LT(balls[5]->GetPosition()[1], -10.0);  // never tracked
}

// Rest and slow motion: a settled column of boxes falls asleep (its speeds become exactly 0)
// before the solver's jitter walks its top off, while a slide at half a metre a second and a
// pendulum, slow at its turning points, go on.
TEST(PhysEnvironment, SettledBodiesSleepButSlowMotionGoesOn)
{
    auto env = CPhysEnvironment::Create();
    env->SetGravity({0.0, -9.81, 0.0});
    PhysTemplate floorTemplate = phys_template("floor", true);
    floorTemplate.roughness = 0.5;
    auto floor = env->CreateConvexBody(floorTemplate, CPhysSurface::Box({50.0, 0.5, 50.0}), kUnrotated,
                                       {0.0, -0.5, 0.0});
    floor->EnableCollisionTracking();
    PhysTemplate boxTemplate = phys_template("box");
    boxTemplate.roughness = 0.5;
    boxTemplate.stiffness = 0.0;
    std::vector<std::unique_ptr<CPhysBody>> column;
    for (int i = 0; i < 10; ++i) {
        column.push_back(env->CreateConvexBody(boxTemplate, CPhysSurface::Box({0.5, 0.5, 0.5}), kUnrotated,
                                               {-10.0, 0.5 + 1.05 * i, 0.0}));
        column.back()->EnableCollisionTracking();
    }
    // A puck without roughness (so none in its contact) pushed at 0.5 m/s.
    PhysTemplate puckTemplate = phys_template("puck");
    puckTemplate.stiffness = 0.0;
    auto puck = env->CreateConvexBody(puckTemplate, CPhysSurface::Box({0.2, 0.1, 0.2}), kUnrotated,
                                      {10.0, 0.1, 0.0});
    puck->EnableCollisionTracking();
    // A bob on a 1 m string swinging 0.2 m to each side (0.63 m/s at the bottom).
    auto hook = env->CreateBall(phys_template("hook", true), 0.05, kUnrotated, {0.0, 5.0, 10.0});
    auto bob = env->CreateBall(phys_template("bob"), 0.05, kUnrotated, {0.2, 4.0 + 0.0202, 10.0});
    auto string = env->CreateConstraint(*hook, {0.0, 0.0, 0.0}, nullptr, 3, 0, *bob);
    ASSERT_TRUE(string->IsActive());
    run_frames(*env, 0.02);
    puck->AddLinearVelocity({0.5, 0.0, 0.0});

    run_frames(*env, 8.0);
    for (std::size_t i = 0; i < column.size(); ++i) {
        EXPECT_TRUE(still(*column[i])) << "box " << i;
        EXPECT_NEAR(column[i]->GetPosition()[0], -10.0, 0.25) << "box " << i;  // still standing
    }
    EXPECT_NEAR(puck->GetPosition()[0], 14.0, 0.05);
    EXPECT_NEAR(puck->GetLinearVelocity()[0], 0.5, 0.01);
    // Still swinging from side to side (Bullet's joint takes a little of the swing every period).
    double left = 0.0, right = 0.0;
    for (int frame = 0; frame < 100; ++frame) {
        run_frames(*env, 8.0 + 0.02 * (frame + 1));
        left = std::min(left, bob->GetPosition()[0]);
        right = std::max(right, bob->GetPosition()[0]);
    }
    EXPECT_LT(left, -0.1);
    EXPECT_GT(right, 0.1);
}
