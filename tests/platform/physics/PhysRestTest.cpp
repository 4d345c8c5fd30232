#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "PhysTestWorld.h"

// When bodies fall asleep: only at rest as a user sees it. Motion that nothing holds back goes
// on however slow it is, a swing or a spring goes on until it has died down, and piles and stacks
// of boxes stand still, straight, and fall asleep.

namespace {

constexpr double kGravity = 9.81;

void step_to(CPhysEnvironment& env, double t)
{
    while (env.GetTime() < t - 1e-9)
        env.SimulateUntil(env.GetTime() + env.GetStep());
}

// A fixed block whose top face is the plane y = 0.
std::unique_ptr<CPhysBody> make_ground(CPhysEnvironment& env, double roughness)
{
    PhysTemplate t = phys_template("ground", true);
    t.roughness = roughness;
    auto body = env.CreateConvexBody(t, CPhysSurface::Box({500.0, 0.5, 500.0}), kUnrotated, {0.0, -0.5, 0.0});
    body->EnableCollisionTracking();
    return body;
}

// A scene with one moving body in it and the coordinate that shows its motion.
struct Motion {
    std::unique_ptr<CPhysEnvironment> env = CPhysEnvironment::Create();
    std::vector<std::unique_ptr<CPhysBody>> bodies;
    std::unique_ptr<CPhysConstraint> joint;
    std::unique_ptr<CPhysSpring> spring;
    std::function<double()> coordinate;
};

struct SlowCase {
    const char* name;
    std::function<void(Motion&)> build;
    double swing;  // the coordinate still covers at least this much in every second, to the end
};

// A frictionless box of stiffness 0 on a floor, set sliding along x at the given speed.
std::function<void(Motion&)> sliding_box(double speed)
{
    return [speed](Motion& m) {
        m.env->SetGravity({0.0, -kGravity, 0.0});
        m.bodies.push_back(make_ground(*m.env, 0.0));
        PhysTemplate t = phys_template("box");
        t.stiffness = 0.0;
        m.bodies.push_back(m.env->CreateConvexBody(t, CPhysSurface::Box({0.5, 0.5, 0.5}), kUnrotated, {0, 0.5, 0}));
        m.bodies[1]->EnableCollisionTracking();
        m.bodies[1]->AddLinearVelocity({speed, 0.0, 0.0});
        m.coordinate = [&m] { return m.bodies[1]->GetPosition()[0]; };
    };
}

const SlowCase kSlowCases[] = {
    {"ball drifting at 0.3 m/s without gravity",
     [](Motion& m) {
         m.bodies.push_back(m.env->CreateBall(phys_template("ball"), 0.5, kUnrotated, {0.0, 0.0, 0.0}));
         m.bodies[0]->AddLinearVelocity({0.3, 0.0, 0.0});
         m.coordinate = [&m] { return m.bodies[0]->GetPosition()[0]; };
     },
     0.29},
    {"box spinning at 0.3 rad/s without gravity",
     [](Motion& m) {
         m.bodies.push_back(
             m.env->CreateConvexBody(phys_template("box"), CPhysSurface::Box({0.5, 0.5, 0.5}), kUnrotated, {0, 0, 0}));
         m.bodies[0]->AddAngularVelocity({0.0, 0.3, 0.0});
         // The angle turned about y (in (-pi, pi]).
         m.coordinate = [&m] {
             double r[9], t[3];
             m.bodies[0]->GetTransform(r, t);
             return std::atan2(r[2], r[0]);
         };
     },
     0.29},
    {"2 m pendulum released at 4 degrees",
     [](Motion& m) {
         m.env->SetGravity({0.0, -kGravity, 0.0});
         const double a = 4.0 * std::numbers::pi / 180.0;
         m.bodies.push_back(m.env->CreateBall(phys_template("hook", true), 0.05, kUnrotated, {0.0, 5.0, 0.0}));
         m.bodies.push_back(m.env->CreateBall(phys_template("bob"), 0.1, kUnrotated,
                                              {2.0 * std::sin(a), 5.0 - 2.0 * std::cos(a), 0.0}));
         m.joint = m.env->CreateConstraint(*m.bodies[0], {0.0, 0.0, 0.0}, nullptr, 3, 0, *m.bodies[1]);
         m.coordinate = [&m] { return m.bodies[1]->GetPosition()[0]; };
     },
     0.05},
    {"undamped spring of 100 with 1 kg swinging 3 cm",
     [](Motion& m) {
         m.env->SetGravity({0.0, -kGravity, 0.0});
         m.bodies.push_back(m.env->CreateBall(phys_template("hook", true), 0.05, kUnrotated, {0.0, 5.0, 0.0}));
         const double rest = 5.0 - 1.0 - kGravity / 100.0;
         m.bodies.push_back(m.env->CreateBall(phys_template("weight"), 0.1, kUnrotated, {0.0, rest - 0.03, 0.0}));
         m.spring = m.env->CreateSpring(*m.bodies[0], {0, 0, 0}, *m.bodies[1], {0, 0, 0}, 1.0, 100.0, 0.0);
         m.coordinate = [&m] { return m.bodies[1]->GetPosition()[1]; };
     },
     0.055},
    {"frictionless box sliding at 0.1 m/s on a floor", sliding_box(0.1),
     0.095},
    {"frictionless box sliding at 0.3 m/s on a floor", sliding_box(0.3),
     0.29},
};

void PrintTo(const SlowCase& c, std::ostream* os)
{
    *os << c.name;
}

}  // namespace

class PhysSlowMotion : public ::testing::TestWithParam<SlowCase> {};

// Sampled every step over 20 s: in every whole second the motion still covers its swing.
TEST_P(PhysSlowMotion, GoesOnForTwentySeconds)
{
    Motion m;
    GetParam().build(m);
    for (int second = 0; second < 20; ++second) {
        double low = m.coordinate(), high = low;
        while (m.env->GetTime() < second + 1.0 - 1e-9) {
            m.env->SimulateUntil(m.env->GetTime() + m.env->GetStep());
            low = std::min(low, m.coordinate());
            high = std::max(high, m.coordinate());
        }
        ASSERT_GE(high - low, GetParam().swing) << "in second " << second + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PhysSlowMotion, ::testing::ValuesIn(kSlowCases),
                         [](const ::testing::TestParamInfo<SlowCase>& info) { return test_name(info.param.name); });

// A weight on a damped spring under a fixed hook, let go at the spring's rest length: it settles
// where the spring holds it, mass * g / constant below the rest length, whether the swing dies
// down slowly (within 40 s) or the weight creeps there without swinging.
TEST(PhysRest, DampedSpringsSettleWhereTheyHoldTheWeight)
{
    struct Spring {
        double constant, damping, mass;
    };
    const Spring springs[] = {{20.0, 0.5, 1.0},  {100.0, 2.0, 1.0},  {100.0, 20.0, 1.0},
                              {10.0, 20.0, 1.0}, {1000.0, 5.0, 0.5}, {5.0, 3.0, 3.0}};
    for (const Spring& s : springs) {
        SCOPED_TRACE(::testing::Message() << "constant " << s.constant << ", damping " << s.damping << ", mass "
                                          << s.mass);
        auto env = CPhysEnvironment::Create();
        env->SetGravity({0.0, -kGravity, 0.0});
        auto hook = env->CreateBall(phys_template("hook", true), 0.05, kUnrotated, {0.0, 5.0, 0.0});
        auto weight = env->CreateBall(phys_template("weight", false, s.mass), 0.1, kUnrotated, {0.0, 3.0, 0.0});
        auto spring = env->CreateSpring(*hook, {0, 0, 0}, *weight, {0, 0, 0}, 2.0, s.constant, s.damping);
        step_to(*env, 40.0);
        EXPECT_NEAR(weight->GetPosition()[1], 3.0 - s.mass * kGravity / s.constant, 0.001);
    }
}

// 250 boxes dropped in 25 columns of ten, as the scene benchmark drops its 1,000: the pile comes to
// rest, every box asleep within 3.5 s, and no column leans or walks.
TEST(PhysRest, PileSleepsWithinThreeAndAHalfSecondsAndStaysPut)
{
    auto env = CPhysEnvironment::Create();
    env->SetGravity({0.0, -kGravity, 0.0});
    auto ground = make_ground(*env, 0.5);
    PhysTemplate t = phys_template("box");
    t.roughness = 0.5;
    t.stiffness = 0.0;
    auto cube = CPhysSurface::Box({0.5, 0.5, 0.5});
    std::vector<std::unique_ptr<CPhysBody>> boxes;
    std::vector<PhysVec3> columns;
    for (int i = 0; i < 250; ++i) {
        const int layer = i / 25, row = (i / 5) % 5, column = i % 5;
        const PhysVec3 at{column * 1.5 - 3.0, 1.0 + layer * 1.5, row * 1.5 - 3.0};
        boxes.push_back(env->CreateConvexBody(t, cube, kUnrotated, at));
        boxes.back()->EnableCollisionTracking();
        columns.push_back(at);
    }
    step_to(*env, 3.5);
    int asleep = 0;
    for (const auto& box : boxes)
        asleep += still(*box);
    EXPECT_EQ(asleep, 250);
    std::vector<PhysVec3> settled;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const PhysVec3 p = boxes[i]->GetPosition();
        EXPECT_LT(std::hypot(p[0] - columns[i][0], p[2] - columns[i][2]), 0.03) << "box " << i;
        settled.push_back(p);
    }
    step_to(*env, 8.0);
    for (std::size_t i = 0; i < boxes.size(); ++i)
        EXPECT_EQ(boxes[i]->GetPosition(), settled[i]) << "box " << i;
}

namespace {

struct Stack {
    int height;
    double stiffness;
    double gap;  // between the boxes as they are made: 0 stacks them straight on each other
};

void PrintTo(const Stack& s, std::ostream* os)
{
    *os << s.height << " boxes, stiffness " << s.stiffness << ", gap " << s.gap;
}

const Stack kStacks[] = {
    {5, 0.0, 0.0},  {5, 0.5, 0.0},  {5, 1.0, 0.0},  {5, 0.0, 0.05},   {10, 0.0, 0.0},
    {10, 0.5, 0.0}, {10, 1.0, 0.0}, {10, 0.0, 0.01}, {10, 0.0, 0.05}, {10, 0.5, 0.01},
};

}  // namespace

class PhysStack : public ::testing::TestWithParam<std::tuple<Stack, double>> {};

// Equal unit boxes (roughness 0.5) made straight above each other on a floor of roughness 0.5 or 0,
// and let go: the top box stays within 1 cm of where it started, sampled every step for 20 s.
TEST_P(PhysStack, StandsStraight)
{
    const auto& [s, floorRoughness] = GetParam();
    auto env = CPhysEnvironment::Create();
    env->SetGravity({0.0, -kGravity, 0.0});
    auto ground = make_ground(*env, floorRoughness);
    PhysTemplate t = phys_template("box");
    t.roughness = 0.5;
    t.stiffness = s.stiffness;
    auto cube = CPhysSurface::Box({0.5, 0.5, 0.5});
    std::vector<std::unique_ptr<CPhysBody>> boxes;
    for (int i = 0; i < s.height; ++i) {
        boxes.push_back(env->CreateConvexBody(t, cube, kUnrotated, {0.0, 0.5 + (1.0 + s.gap) * i, 0.0}));
        boxes.back()->EnableCollisionTracking();
    }
    double drift = 0.0;
    while (env->GetTime() < 20.0 - 1e-9) {
        env->SimulateUntil(env->GetTime() + env->GetStep());
        const PhysVec3 top = boxes.back()->GetPosition();
        drift = std::max(drift, std::hypot(top[0], top[2]));
    }
    EXPECT_LT(drift, 0.01);
    EXPECT_NEAR(boxes.back()->GetPosition()[1], 0.5 + (s.height - 1), 0.02);
    EXPECT_TRUE(still(*boxes.back()));
}

INSTANTIATE_TEST_SUITE_P(Table, PhysStack, ::testing::Combine(::testing::ValuesIn(kStacks), ::testing::Values(0.5, 0.0)),
                         [](const ::testing::TestParamInfo<std::tuple<Stack, double>>& info) {
                             const Stack& s = std::get<0>(info.param);
                             return std::to_string(s.height) + "_high_stiffness_" +
                                    std::to_string(std::lround(s.stiffness * 10)) + "_gap_" +
                                    std::to_string(std::lround(s.gap * 100)) + "cm_floor_roughness_" +
                                    std::to_string(std::lround(std::get<1>(info.param) * 10));
                         });
