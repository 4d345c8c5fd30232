// Memory that runs out in the middle of a step. Bullet's code is not safe against an allocation
// that fails inside it (a pair cache grows its pair list before its hash table, and a failure
// between the two leaves a pair it never finished), so the kit never walks such a world again:
// the simulation stops for good with the reason, no later call steps it, and bodies, links and
// the environment go without touching what the step left half made. Every allocation a step
// makes is failed in turn.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PhysTestWorld.h"
#include "platform/physics/BulletAbandonedWorld.h"
#include "platform/physics/BulletAllocation.h"
#include "platform/physics/BulletEnvironment.h"

namespace {

// Boxes falling onto a floor and onto each other, a pair of them joined, and a ball on a
// spring: a step makes pairs, manifolds, islands and solver rows.
struct World {
    World()
        : env(CPhysEnvironment::Create())
    {
        env->SetGravity({0.0, -9.81, 0.0});
        floor = make_floor(*env);
        for (int i = 0; i < 12; ++i) {
            bodies.push_back(env->CreateConvexBody(phys_template(("box" + std::to_string(i)).c_str()),
                                                   CPhysSurface::FromPointCloud(box_corners(0.5, 0.5, 0.5)), kUnrotated,
                                                   {0.3 * (i % 3), 0.45 + 0.9 * i, 0.2 * (i % 2)}));
            bodies.back()->EnableCollisionTracking();
        }
        bodies.push_back(env->CreateBall(phys_template("ball"), 0.3, kUnrotated, {3, 2, 0}));
        bodies.back()->EnableCollisionTracking();
        joint = env->CreateConstraint(*bodies[0], {0, 0, 0}, nullptr, 3, 0, *bodies[1]);
        spring = env->CreateSpring(*bodies.back(), {0, 0, 0}, *floor, {3, 4, 0}, 1.0, 50.0, 0.5);
    }

    std::unique_ptr<CPhysEnvironment> env;
    std::unique_ptr<CPhysBody> floor;
    std::vector<std::unique_ptr<CPhysBody>> bodies;
    std::unique_ptr<CPhysConstraint> joint;
    std::unique_ptr<CPhysSpring> spring;
};

} // namespace

TEST(PhysMemory, AStepThatRunsOutOfMemoryStopsTheSimulationForGood)
{
    // What the first steps of the world make: the bodies enter, meet and settle.
    constexpr double kFirst = 0.1;
    long long made = 0;
    {
        World w;
        const long long before = phys_kit_allocation_count();
        run_frames(*w.env, kFirst);
        made = phys_kit_allocation_count() - before;
    }
    ASSERT_GT(made, 0);
    const int keptBefore = CBulletAbandonedWorld::GetKeptCount();
    for (long long k = 0; k < made; ++k) {
        World w;
        phys_fail_kit_allocation_after(k);
        run_frames(*w.env, kFirst);
        phys_fail_kit_allocation_after(-1);
        ASSERT_EQ(w.env->GetStopReason(), "the memory ran out during a step") << k;
        // Not stepped again: the bodies stay where the failed step left them.
        const PhysVec3 at = w.bodies[5]->GetPosition();
        const long long before = phys_kit_allocation_count();
        run_frames(*w.env, kFirst + 0.5);
        EXPECT_EQ(phys_kit_allocation_count(), before) << k;
        EXPECT_EQ(distance(w.bodies[5]->GetPosition(), at), 0.0) << k;
        // Moved, unjoined, removed and taken apart without touching the world.
        w.bodies[3]->SetPose(kUnrotated, {9, 9, 9});
        w.floor->SetPose(kUnrotated, {0, -1, 0});
        w.joint.reset();
        w.bodies.pop_back();
        w.env->BeginTeardown();
    }
    EXPECT_EQ(CBulletAbandonedWorld::GetKeptCount(), keptBefore + made);
}
