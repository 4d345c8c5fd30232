// Bodies placed inside each other. n bodies heaped in one place overlap n^2/2 times, and every
// overlapping pair and every contact costs memory: a thousand spheres at one point took more than
// a gigabyte. The kit holds at most so many pairs and contact manifolds for each body; a scene
// that passes that stops simulating with a reason, its bodies where they were and its pairs and
// contacts given back, while crowds that touch as piles do play on.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "PhysTestWorld.h"
#include "platform/physics/BulletEnvironment.h"
#include "platform/physics/BulletKitSettings.h"

namespace {

struct Crowd {
    const char* name;
    int spheres;
    int heap;          // spheres in one place, heaps 4 apart on a grid
    int frames;        // of 20 ms
    int bystanders;    // further spheres that meet nothing (no collision tracking)
    const char* stop;  // what the reason says, or null when the crowd plays on
};

const Crowd kCrowds[] = {
    {"1000 spheres at one point", 1000, 1000, 100, 0, "lie inside each other"},
    {"4000 spheres at one point", 4000, 4000, 100, 0, "lie inside each other"},
    {"20000 spheres in heaps of 400", 20000, 400, 100, 0, "lie inside each other"},
    // 19.5 pairs a body, each with its contact: within the pairs, past the contacts.
    {"4000 spheres in heaps of 40", 4000, 40, 100, 0, "touch each other"},
    // Bodies that meet nothing make no room for those that do.
    {"1000 spheres at one point among 20000 that meet nothing", 1000, 1000, 100, 20000, "lie inside each other"},
    // 14.5 a body: more than the least limits allow a scene, within what 4,800 bodies may hold.
    // The heaps meet most as they start.
    {"4800 spheres in heaps of 30", 4800, 30, 10, 0, nullptr},
    {"300 spheres at one point", 300, 300, 25, 0, nullptr},
};

class PhysCrowd : public ::testing::TestWithParam<Crowd> {};

int limit_for(int bodies, int perBody, int least)
{
    return std::max(least, bodies * perBody);
}

}  // namespace

TEST_P(PhysCrowd, PairsAndContactsStayWithinTheLimitsForTheBodies)
{
    const Crowd& crowd = GetParam();
    auto env = CPhysEnvironment::Create();
    auto& kit = dynamic_cast<CBulletEnvironment&>(*env);
    env->SetGravity({0.0, -9.81, 0.0});
    auto floor = make_floor(*env);
    std::vector<std::unique_ptr<CPhysBody>> spheres;
    for (int i = 0; i < crowd.spheres; ++i) {
        const int heap = i / crowd.heap;
        spheres.push_back(env->CreateBall(phys_template("s"), 0.5, kUnrotated,
                                          {(heap % 10) * 4.0, 2.0, (heap / 10) * 4.0}));
        spheres.back()->EnableCollisionTracking();
    }
    std::vector<std::unique_ptr<CPhysBody>> bystanders;
    for (int i = 0; i < crowd.bystanders; ++i)
        bystanders.push_back(env->CreateBall(phys_template("b"), 0.5, kUnrotated, {0.0, 2.0, 0.0}));
    const int bodies = crowd.spheres + 1;
    const int pairLimit = limit_for(bodies, kPairsPerBody, kMinPairLimit);
    const int contactLimit = limit_for(bodies, kManifoldsPerBody, kMinManifoldLimit);

    // Checked frame by frame, as a page plays it.
    for (int frame = 1; frame <= crowd.frames; ++frame) {
        env->SimulateUntil(frame * 0.02);
        // A sphere meets each other with one contact, and the pass that passes the limit ends
        // at that pair.
        ASSERT_LE(kit.GetMostPairs(), pairLimit) << "frame " << frame;
        ASSERT_LE(kit.GetMostManifolds(), contactLimit + 1) << "frame " << frame;
    }
    EXPECT_DOUBLE_EQ(env->GetTime(), crowd.frames * 0.02);
    if (!crowd.stop) {
        EXPECT_EQ(env->GetStopReason(), "");
        EXPECT_GT(kit.GetPairCount(), 0);
        return;
    }
    const std::string reason = env->GetStopReason();
    EXPECT_NE(reason.find(std::string("too many bodies ") + crowd.stop), std::string::npos)
        << "\"" << reason << "\", pairs at most " << kit.GetMostPairs() << ", contacts at most "
        << kit.GetMostManifolds();
    EXPECT_NE(reason.find(std::to_string(bodies) + " bodies"), std::string::npos) << reason;
    // Given back, and nothing moves or meets any more.
    EXPECT_EQ(kit.GetPairCount(), 0);
    EXPECT_EQ(kit.GetManifoldCount(), 0);
    const PhysVec3 before = spheres.back()->GetPosition();
    spheres.front()->SetPose(kUnrotated, spheres.back()->GetPosition());
    env->SimulateUntil(env->GetTime() + 1.0);
    EXPECT_EQ(spheres.back()->GetPosition(), before);
    EXPECT_EQ(kit.GetPairCount(), 0);
    EXPECT_DOUBLE_EQ(env->GetTime(), crowd.frames * 0.02 + 1.0);
    EXPECT_EQ(env->GetStopReason(), reason);
}

INSTANTIATE_TEST_SUITE_P(Crowds, PhysCrowd, ::testing::ValuesIn(kCrowds),
                         [](const ::testing::TestParamInfo<Crowd>& info) { return test_name(info.param.name); });

TEST(PhysCrowdLimits, AHeapEnteringAmongMovingBodiesStopsTheSimulationToo)
{
    // Fewer bodies than already move enter one by one, each meeting the others as it enters
    // rather than in the step's search: the limit holds there as well.
    auto env = CPhysEnvironment::Create();
    auto& kit = dynamic_cast<CBulletEnvironment&>(*env);
    std::vector<std::unique_ptr<CPhysBody>> spheres;
    auto add = [&](const PhysVec3& at) {
        spheres.push_back(env->CreateBall(phys_template("s"), 0.5, kUnrotated, at));
        spheres.back()->EnableCollisionTracking();
        spheres.back()->SetLinearVelocity({0.0, 0.1, 0.0});
    };
    for (int i = 0; i < 2000; ++i)
        add({(i % 50) * 2.0, 0.0, (i / 50) * 2.0});
    env->SimulateUntil(0.02);
    ASSERT_EQ(env->GetStopReason(), "");
    for (int i = 0; i < 1000; ++i)
        add({-10.0, 0.0, -10.0});
    env->SimulateUntil(0.04);
    EXPECT_NE(env->GetStopReason(), "");
    EXPECT_LE(kit.GetMostPairs(), std::max(kMinPairLimit, 3000 * kPairsPerBody));
    EXPECT_EQ(kit.GetPairCount(), 0);
}
