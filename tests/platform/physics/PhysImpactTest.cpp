#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

#include "PhysTestWorld.h"

// Impacts counted from a body's trajectory against the collide reports its listener hears.

namespace {

class PartnerCounter : public CPhysCollisionListener {
public:
    explicit PartnerCounter(std::string partner) : m_partner(std::move(partner)) {}
    void OnCollision(const PhysCollision& c) override
    {
        if (c.bodies[1]->GetName() == m_partner)
            ++count;
    }
    int count = 0;

private:
    std::string m_partner;
};

// A fixed slab of the given thickness whose top face is the plane y = 0.
std::unique_ptr<CPhysBody> make_slab(CPhysEnvironment& env, double thickness, double stiffness)
{
    std::vector<PhysVec3> corners = box_corners(50.0, thickness / 2, 50.0);
    for (PhysVec3& c : corners)
        c[1] -= thickness / 2;
    PhysTemplate t = phys_template("floor", true);
    t.stiffness = stiffness;
    auto body = env.CreateConvexBody(t, CPhysSurface::FromPointCloud(corners), kUnrotated, {0.0, 0.0, 0.0});
    body->EnableCollisionTracking();
    return body;
}

// Counts the impacts on one obstacle from the body's velocity and its gap to the obstacle: an
// impact is a step at which the obstacle turned an approach round (the speed towards it, along
// -normal, was above a walking pace and the step took a clear part of it away) after the body had
// left it: moved away from it further than the kit's separation length of 0.01. Gravity only adds
// to the approach towards a floor, so nothing else slows it down.
class ImpactCounter {
public:
    explicit ImpactCounter(PhysVec3 normal) : m_normal(normal) {}
    void Sample(const PhysVec3& velocity, double gap)
    {
        const double approach = -(velocity[0] * m_normal[0] + velocity[1] * m_normal[1] + velocity[2] * m_normal[2]);
        if (m_approach > 0.3 && approach < m_approach - 0.05 && m_apart) {
            ++impacts;
            m_apart = false;
        }
        m_apart = m_apart || (gap > 0.01 && approach < 0.0);
        m_approach = approach;
    }
    int impacts = 0;

private:
    PhysVec3 m_normal;
    double m_approach = 0.0;
    bool m_apart = true;
};

struct Drop {
    const char* name;
    bool box;              // a box of half size `size`, else a ball of radius `size`
    double size;
    double gap;            // between the body and the floor at the start
    double floorThickness;
    double stiffness;      // the body's; the floor's is 1
    double downSpeed;      // thrown down at the start
    double seconds;
    int leastImpacts;      // the trajectory shows at least this many
};

const Drop kDrops[] = {
    {"ball from y 3 on a block, stiffness 0.9", false, 0.5, 2.5, 0.5, 0.9, 0.0, 5.0, 4},
    {"ball on a thin slab", false, 0.5, 2.0, 0.02, 0.9, 0.0, 4.0, 3},
    {"small ball on a thick block", false, 0.05, 1.0, 1.0, 0.8, 0.0, 2.5, 3},
    {"small fast ball on a thin slab", false, 0.05, 0.5, 0.02, 0.6, 6.0, 1.6, 3},
    {"large ball", false, 2.0, 1.0, 0.5, 0.7, 0.0, 3.0, 2},
    {"dead ball", false, 0.5, 2.5, 0.5, 0.0, 0.0, 3.0, 1},
    {"elastic ball", false, 0.3, 1.0, 0.5, 1.0, 0.0, 4.0, 4},
    {"box", true, 0.5, 1.5, 0.5, 0.8, 0.0, 3.0, 2},
    {"small box on a thin slab", true, 0.1, 1.0, 0.02, 0.6, 0.0, 1.6, 4},
    {"dead box thrown down", true, 0.25, 0.3, 0.5, 0.0, 8.0, 2.0, 1},
};

void PrintTo(const Drop& d, std::ostream* os)
{
    *os << d.name;
}

}  // namespace

class PhysImpactDrop : public ::testing::TestWithParam<Drop> {};

TEST_P(PhysImpactDrop, EveryBounceIsReportedOnce)
{
    const Drop& d = GetParam();
    auto env = CPhysEnvironment::Create();
    env->SetGravity({0.0, -9.81, 0.0});
    auto floor = make_slab(*env, d.floorThickness, 1.0);
    PhysTemplate t = phys_template("body");
    t.stiffness = d.stiffness;
    const PhysVec3 start{0.0, d.size + d.gap, 0.0};
    std::unique_ptr<CPhysBody> body =
        d.box ? env->CreateConvexBody(t, CPhysSurface::FromPointCloud(box_corners(d.size, d.size, d.size)), kUnrotated,
                                      start)
              : env->CreateBall(t, d.size, kUnrotated, start);
    body->EnableCollisionTracking();
    body->AddLinearVelocity({0.0, -d.downSpeed, 0.0});
    PartnerCounter heard("floor");
    body->AddCollisionListener(&heard);

    ImpactCounter seen({0.0, 1.0, 0.0});
    const long long steps = std::llround(d.seconds / env->GetStep());
    for (long long i = 1; i <= steps; ++i) {
        env->SimulateUntil(static_cast<double>(i) * env->GetStep());
        seen.Sample(body->GetLinearVelocity(), body->GetPosition()[1] - d.size);
    }
    EXPECT_GE(seen.impacts, d.leastImpacts);
    EXPECT_EQ(heard.count, seen.impacts);
}

INSTANTIATE_TEST_SUITE_P(Table, PhysImpactDrop, ::testing::ValuesIn(kDrops),
                         [](const ::testing::TestParamInfo<Drop>& info) {
                             return test_name(info.param.name);
                         });

TEST(PhysImpact, SlidingIsOneFloorContactAndTheWallOneImpact)
{
    for (double stiffness : {0.0, 0.5, 1.0}) {
        SCOPED_TRACE(stiffness);
        auto env = CPhysEnvironment::Create();
        env->SetGravity({0.0, -9.81, 0.0});
        auto floor = make_slab(*env, 0.5, 1.0);
        std::vector<PhysVec3> slab = box_corners(0.25, 5.0, 5.0);
        auto wall = env->CreateConvexBody(phys_template("wall", true), CPhysSurface::FromPointCloud(slab), kUnrotated,
                                          {3.25, 5.0, 0.0});
        wall->EnableCollisionTracking();
        PhysTemplate t = phys_template("slider");
        t.stiffness = stiffness;
        auto slider = env->CreateConvexBody(t, CPhysSurface::FromPointCloud(box_corners(0.3, 0.3, 0.3)), kUnrotated,
                                            {0.0, 0.3, 0.0});
        slider->EnableCollisionTracking();
        slider->AddLinearVelocity({4.0, 0.0, 0.0});
        PartnerCounter atWall("wall"), atFloor("floor");
        slider->AddCollisionListener(&atWall);
        slider->AddCollisionListener(&atFloor);

        ImpactCounter seen({-1.0, 0.0, 0.0});
        for (long long i = 1; i <= 360; ++i) {
            env->SimulateUntil(static_cast<double>(i) * env->GetStep());
            seen.Sample(slider->GetLinearVelocity(), 3.0 - (slider->GetPosition()[0] + 0.3));
            if (i == 72) {  // just before the wall: it started on the floor, and sliding is no new impact
                EXPECT_EQ(atFloor.count, 1);
            }
        }
        EXPECT_EQ(seen.impacts, 1);
        EXPECT_EQ(atWall.count, 1);
    }
}

namespace {

struct WallSlide {
    double sideways;  // gravity's part towards the wall
    bool otherBody;   // a ball bouncing and rolling 5 m away
};

void PrintTo(const WallSlide& w, std::ostream* os)
{
    *os << "sideways gravity " << w.sideways << (w.otherBody ? ", with a ball moving 5 m away" : "");
}

}  // namespace

class PhysWallSlide : public ::testing::TestWithParam<WallSlide> {};

// A box (stiffness 0.5) pushed along a wall at 4 m/s by gravity leaning towards the wall, on a
// floor; floor and wall are thin slabs of stiffness 1, as the scene's plane volumes are. It slides
// along the wall for 10 s without ever leaving it by a centimetre: one contact, one report, whatever
// else moves in the world.
TEST_P(PhysWallSlide, IsOneContactWhateverElseMoves)
{
    const WallSlide& w = GetParam();
    auto env = CPhysEnvironment::Create();
    env->SetGravity({w.sideways, -9.81, 0.0});
    PhysTemplate slab = phys_template("floor", true);
    auto floor = env->CreateConvexBody(slab, CPhysSurface::Box({1000.0, 0.01, 1000.0}), kUnrotated, {0.0, -0.01, 0.0});
    floor->EnableCollisionTracking();
    slab.name = "wall";
    auto wall = env->CreateConvexBody(slab, CPhysSurface::Box({0.01, 1000.0, 1000.0}), kUnrotated, {-0.01, 0.0, 0.0});
    wall->EnableCollisionTracking();
    PhysTemplate t = phys_template("box");
    t.stiffness = 0.5;
    auto box = env->CreateConvexBody(t, CPhysSurface::Box({0.5, 0.5, 0.5}), kUnrotated, {0.5, 0.5, 0.0});
    box->EnableCollisionTracking();
    std::unique_ptr<CPhysBody> ball;
    if (w.otherBody) {
        ball = env->CreateBall(phys_template("ball"), 0.5, kUnrotated, {5.5, 3.0, 0.0});
        ball->EnableCollisionTracking();
    }
    PartnerCounter heard("box");
    wall->AddCollisionListener(&heard);
    run_frames(*env, 0.02);
    box->AddLinearVelocity({0.0, 0.0, 4.0});
    if (ball)
        ball->AddLinearVelocity({0.0, 0.0, 1.0});

    double widest = 0.0;
    while (env->GetTime() < 10.0 - 1e-9) {
        env->SimulateUntil(env->GetTime() + env->GetStep());
        widest = std::max(widest, box->GetPosition()[0] - 0.5);
    }
    EXPECT_LT(widest, 0.01);
    EXPECT_GT(box->GetPosition()[2], 35.0);
    EXPECT_EQ(heard.count, 1);
}

INSTANTIATE_TEST_SUITE_P(Table, PhysWallSlide,
                         ::testing::Values(WallSlide{-0.2, false}, WallSlide{-0.2, true}, WallSlide{-0.5, false},
                                           WallSlide{-0.5, true}),
                         [](const ::testing::TestParamInfo<WallSlide>& info) {
                             return std::string(info.param.sideways < -0.3 ? "half" : "fifth") +
                                    (info.param.otherBody ? "_with_a_ball" : "_alone");
                         });
