#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "PhysTestWorld.h"

// Rebounds measured from a body's trajectory: stiffness is the restitution, so a body that meets
// the floor at speed v leaves it at about stiffness * v (the floor's stiffness is 1 and the kit
// multiplies the two), whatever its size and shape; a body at rest stays at rest.

namespace {

constexpr double kGravity = 9.81;

struct Sample {
    double gap;  // between the body's lowest point and the floor
    double v;    // vertical speed
};

// The speed at the floor's height of a body in free fall, from the energy that the kit's step
// (velocity first, then position) keeps exactly: v^2 + 2 g gap - g h v.
double floor_speed(const Sample& s, double step)
{
    return std::sqrt(std::max(0.0, s.v * s.v + 2.0 * kGravity * s.gap - kGravity * step * s.v));
}

struct Rebound {
    double in;   // speed at the floor on the way down
    double out;  // and on the way up
};

// Impacts are the steps at which the floor took a clear part of a fall away (gravity alone only
// adds to it); the speeds are the largest within a few steps on either side, on the way down and
// on the way up (none: the body stayed on the floor).
std::vector<Rebound> rebounds(const std::vector<Sample>& samples, double step)
{
    constexpr std::size_t kWindow = 8;
    std::vector<Rebound> found;
    for (std::size_t j = 1; j < samples.size(); ++j) {
        if (!(samples[j - 1].v < -0.3 && samples[j].v > samples[j - 1].v + 0.3))
            continue;
        Rebound r{0.0, 0.0};
        for (std::size_t i = j > kWindow ? j - kWindow : 0; i < j; ++i)
            r.in = std::max(r.in, floor_speed(samples[i], step));
        for (std::size_t i = j; i < std::min(samples.size(), j + kWindow); ++i)
            r.out = samples[i].v > 0.0 ? std::max(r.out, floor_speed(samples[i], step)) : r.out;
        found.push_back(r);
        j += kWindow;
    }
    return found;
}

// A fixed block 0.5 thick whose top face is the plane y = 0.
std::unique_ptr<CPhysBody> make_block(CPhysEnvironment& env)
{
    PhysTemplate t = phys_template("floor", true);
    t.stiffness = 1.0;
    auto body = env.CreateConvexBody(t, CPhysSurface::Box({50.0, 0.25, 50.0}), kUnrotated, {0.0, -0.25, 0.0});
    body->EnableCollisionTracking();
    return body;
}

struct Body {
    const char* name;
    bool box;          // a box of half size `size`, else a ball of radius `size`
    double size;
    double gap;        // above the floor at the start
    double downSpeed;  // thrown down at the start
};

std::unique_ptr<CPhysBody> make_body(CPhysEnvironment& env, const Body& b, double stiffness, double y,
                                     double roughness = 0.0)
{
    PhysTemplate t = phys_template("body");
    t.stiffness = stiffness;
    t.roughness = roughness;
    auto body = b.box ? env.CreateConvexBody(t, CPhysSurface::Box({b.size, b.size, b.size}), kUnrotated, {0.0, y, 0.0})
                      : env.CreateBall(t, b.size, kUnrotated, {0.0, y, 0.0});
    body->EnableCollisionTracking();
    return body;
}

const Body kBodies[] = {
    {"ball from y 3", false, 0.5, 2.5, 0.0},
    {"small ball", false, 0.05, 0.4, 0.0},
    {"small fast ball", false, 0.05, 0.5, 6.0},  // faster than its swept-sphere threshold
    {"large ball", false, 2.0, 1.0, 0.0},
    {"small box", true, 0.05, 0.4, 0.0},
    {"small fast box", true, 0.05, 0.5, 6.0},
    {"box", true, 0.5, 1.5, 0.0},
    {"large box", true, 2.0, 1.0, 0.0},
};

const double kStiffnesses[] = {0.0, 0.5, 0.9, 1.0};

using DropCase = std::tuple<Body, double>;

void PrintTo(const Body& b, std::ostream* os)
{
    *os << b.name;
}

}  // namespace

class PhysBounce : public ::testing::TestWithParam<DropCase> {};

// Every impact faster than 1 m/s in the first seconds, up to three of them.
TEST_P(PhysBounce, LeavesTheFloorAtStiffnessTimesTheImpactSpeed)
{
    const auto& [b, stiffness] = GetParam();
    auto env = CPhysEnvironment::Create();
    env->SetGravity({0.0, -kGravity, 0.0});
    auto floor = make_block(*env);
    auto body = make_body(*env, b, stiffness, b.size + b.gap);
    body->AddLinearVelocity({0.0, -b.downSpeed, 0.0});

    const double h = env->GetStep();
    std::vector<Sample> samples{{b.gap, -b.downSpeed}};
    for (long long i = 1; i <= std::llround(4.0 / h); ++i) {
        env->SimulateUntil(static_cast<double>(i) * h);
        samples.push_back({body->GetPosition()[1] - b.size, body->GetLinearVelocity()[1]});
    }
    int checked = 0;
    for (const Rebound& r : rebounds(samples, h)) {
        if (r.in < 1.0 || checked == 3)
            break;
        ++checked;
        EXPECT_NEAR(r.out, stiffness * r.in, 0.03 * r.in + 0.05) << "impact " << checked << " at " << r.in << " m/s";
    }
    EXPECT_GE(checked, 1);
}

INSTANTIATE_TEST_SUITE_P(Table, PhysBounce, ::testing::Combine(::testing::ValuesIn(kBodies), ::testing::ValuesIn(kStiffnesses)),
                         [](const ::testing::TestParamInfo<DropCase>& info) {
                             return test_name(std::get<0>(info.param).name) + "_" + std::to_string(std::lround(std::get<1>(info.param) * 10));
                         });

// Fully elastic bodies set down on the floor stay where they are: no jitter, no energy from the
// contact, and they fall asleep; so does a column of stiff boxes dropped onto each other. (Rough
// ones: frictionless, the bounces leave a box of the column sliding out at a few mm/s, and a
// slide that nothing slows down goes on.)
TEST(PhysBounce, ElasticBodiesAtRestStayAtRestAndSleep)
{
    auto env = CPhysEnvironment::Create();
    env->SetGravity({0.0, -kGravity, 0.0});
    auto floor = make_block(*env);
    const Body resting[] = {{"ball", false, 0.5, 0.0, 0.0}, {"small ball", false, 0.05, 0.0, 0.0},
                            {"box", true, 0.5, 0.0, 0.0}, {"small box", true, 0.05, 0.0, 0.0}};
    std::vector<std::unique_ptr<CPhysBody>> bodies;
    for (const Body& b : resting) {
        bodies.push_back(make_body(*env, b, 1.0, b.size));
        bodies.back()->SetPose(kUnrotated, {3.0 * static_cast<double>(bodies.size()), b.size, 0.0});
    }
    std::vector<std::unique_ptr<CPhysBody>> column;
    for (int i = 0; i < 6; ++i)
        column.push_back(make_body(*env, {"column box", true, 0.5, 0.0, 0.0}, 0.9, 0.5 + 1.05 * i, 0.5));
    for (auto& box : column)
        box->SetPose(kUnrotated, {-10.0, box->GetPosition()[1], 0.0});

    double fastest = 0.0;
    for (int frame = 1; frame <= 300; ++frame) {
        run_frames(*env, 0.02 * frame);
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            fastest = std::max(fastest, std::hypot(bodies[i]->GetLinearVelocity()[0], bodies[i]->GetLinearVelocity()[1],
                                                   bodies[i]->GetLinearVelocity()[2]));
            EXPECT_NEAR(bodies[i]->GetPosition()[1], resting[i].size, 0.002) << resting[i].name << " at frame " << frame;
        }
    }
    EXPECT_LT(fastest, 0.02);
    for (std::size_t i = 0; i < bodies.size(); ++i)
        EXPECT_TRUE(still(*bodies[i])) << resting[i].name;
    for (std::size_t i = 0; i < column.size(); ++i) {
        EXPECT_TRUE(still(*column[i])) << "column box " << i;
        EXPECT_NEAR(column[i]->GetPosition()[0], -10.0, 0.25) << "column box " << i;
    }
}

namespace {

struct Release {
    const char* name;
    bool box;     // a box of half size `size`, else a ball of radius `size`
    double size;
    double gap;   // between the body's lowest point and the floor when it is let go
};

const Release kReleases[] = {
    {"unit cube from 2.5", true, 0.5, 2.5},       {"small ball from 1", false, 0.05, 1.0},
    {"ball from 2.5", false, 0.5, 2.5},           {"small box from 1", true, 0.05, 1.0},
    {"large box from 1", true, 2.0, 1.0},         {"ball of radius 2 from 1", false, 2.0, 1.0},
    {"small box from 0.3", true, 0.1, 0.3},
};

using ReleaseCase = std::tuple<Release, double>;

void PrintTo(const Release& r, std::ostream* os)
{
    *os << r.name;
}

}  // namespace

class PhysElasticEnergy : public ::testing::TestWithParam<ReleaseCase> {};

// The tops of the flights over 20 s, sampled every step: with stiffness 1 none is higher than the
// release by more than 0.1 %; with less, each is lower than the one before (none above 5 mm is
// compared, where resting contact takes over).
TEST_P(PhysElasticEnergy, BodiesNeverRiseAboveWhereTheyWereLetGo)
{
    const auto& [r, stiffness] = GetParam();
    auto env = CPhysEnvironment::Create();
    env->SetGravity({0.0, -kGravity, 0.0});
    auto floor = make_block(*env);
    auto body = make_body(*env, {r.name, r.box, r.size, r.gap, 0.0}, stiffness, r.size + r.gap);

    std::vector<double> tops;
    double before = r.gap, rising = 0.0;
    for (long long i = 1; i <= std::llround(20.0 / env->GetStep()); ++i) {
        env->SimulateUntil(static_cast<double>(i) * env->GetStep());
        const double gap = body->GetPosition()[1] - r.size, v = body->GetLinearVelocity()[1];
        if (rising > 0.0 && v <= 0.0 && std::max(before, gap) > 0.005)
            tops.push_back(std::max(before, gap));
        before = gap;
        rising = v;
    }
    ASSERT_GE(tops.size(), 2u);
    double last = r.gap;
    for (std::size_t k = 0; k < tops.size(); ++k) {
        if (stiffness == 1.0)
            EXPECT_LE(tops[k], 1.001 * r.gap) << "flight " << k + 1;
        else
            EXPECT_LE(tops[k], last) << "flight " << k + 1;
        last = tops[k];
    }
}

INSTANTIATE_TEST_SUITE_P(Table, PhysElasticEnergy,
                         ::testing::Combine(::testing::ValuesIn(kReleases), ::testing::Values(1.0, 0.9, 0.5)),
                         [](const ::testing::TestParamInfo<ReleaseCase>& info) {
                             return test_name(std::get<0>(info.param).name) + "_" + std::to_string(std::lround(std::get<1>(info.param) * 10));
                         });
