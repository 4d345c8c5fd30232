// Canonical scenes and the laws they obey, built through the scene model as a user would write
// them. Every row runs four ways: left to fall asleep or kept awake by a page-like script, and with
// its elements made in the order written or the reverse; the law holds every way.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <numbers>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "LawScene.h"
#include "core/links/SphericalLink.h"

namespace {

const double kG = double(9.81f);
const double kStep = 1.0 / 120.0;  // the kit's physics step
const Point kDown(0.0f, -9.81f, 0.0f);

double radians(double degrees)
{
    return degrees * std::numbers::pi / 180.0;
}

// How a row runs.
struct Mode {
    bool awake;     // kept awake: every movable solid's velocity set to "0 0 0" every 500 ms
    bool reversed;  // the elements made in the reverse of the order written
};

const Mode kModes[] = {{false, false}, {false, true}, {true, false}, {true, true}};

std::string mode_name(const Mode& m)
{
    return std::string(m.awake ? "awake" : "asleep") + (m.reversed ? "_reversed" : "");
}

// A row's name and mode as a test name: letters and digits kept, the rest underscores.
template <class Row>
std::string row_name(const ::testing::TestParamInfo<std::tuple<Row, Mode>>& info)
{
    std::string name;
    for (const char* c = std::get<0>(info.param).name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name + "_" + mode_name(std::get<1>(info.param));
}

PhysVec3 place(const CSolid* s)
{
    return s->GetBody()->GetPosition();
}

double across(const PhysVec3& a, const PhysVec3& b)
{
    return std::hypot(a[0] - b[0], a[2] - b[2]);
}

// ------------------------------------------------------------------------------------------------
// Statics: bodies whose forces balance where they are put stay there.

struct StandingRow {
    const char* name;
    Point gravity;
    // Declares the scene; answers the solids that must stay where they are.
    std::function<std::vector<CSolid*>(LawScene&)> build;
    int ms;          // how long it is watched
    double across;   // the most a watched solid may move sideways (m) ...
    double along;    // ... up or down (m) ...
    double turn;     // ... and turn (degrees)
};

void PrintTo(const StandingRow& r, std::ostream* os)
{
    *os << r.name;
}

// A column of `n` 1 m boxes stood exactly on a plane, all of one material.
std::function<std::vector<CSolid*>(LawScene&)> column(int n, float roughness, float stiffness)
{
    return [=](LawScene& w) {
        w.Plane(Point(0, 0, 0), Point(0, 0, 0), roughness, stiffness);
        std::vector<CSolid*> boxes;
        for (int i = 0; i < n; ++i)
            boxes.push_back(w.Block("box", false, Point(0.0f, 0.5f + float(i), 0.0f), Point(1, 1, 1),
                                    Point(0, 0, 0), roughness, stiffness));
        return boxes;
    };
}

// Weights of radius 0.05 hanging from a hook at (0 15 0), each by a spring of resting length 1 from
// the one above, let go at rest where the springs balance their weights.
std::function<std::vector<CSolid*>(LawScene&)> chain(std::vector<double> masses, std::vector<double> constants,
                                                     float damping)
{
    return [=](LawScene& w) {
        CSolid* above = w.Hook(Point(0.0f, 15.0f, 0.0f));
        std::vector<CSolid*> weights;
        double y = 15.0;
        for (std::size_t i = 0; i < masses.size(); ++i) {
            double below = 0.0;
            for (std::size_t j = i; j < masses.size(); ++j)
                below += masses[j];
            y -= 1.0 + below * kG / constants[i];
            CSolid* weight = w.Ball("weight", Point(0.0f, float(y), 0.0f), 0.05f, 0.0f, 0.0f);
            weight->SetMass(float(masses[i]));
            w.Spring(weight, above, 1.0f, float(constants[i]), damping);
            weights.push_back(weight);
            above = weight;
        }
        return weights;
    };
}

// A 1 m box of roughness 1 leaning at 60 degrees against a wall (facing +x at x = 0), its lower
// edge on the floor, wall and floor of roughness 1; all of stiffness 0. To stand it needs a
// friction of 0.27 times the normal force at each face, and has 1.
std::vector<CSolid*> leaning_box(LawScene& w)
{
    w.Plane(Point(0, 0, 0), Point(0, 0, 0), 1.0f, 0.0f);
    w.Plane(Point(0, 0, 0), Point(0, 0, -90), 1.0f, 0.0f);
    const double c = 0.5 * (std::cos(radians(60.0)) + std::sin(radians(60.0)));
    return {w.Block("box", false, Point(float(c), float(c), 0.0f), Point(1, 1, 1), Point(0, 0, 60), 1.0f, 0.0f)};
}

// A 1 m box (roughness 1) on a plane of roughness 0.5 tilted by `degrees` about z.
std::function<std::vector<CSolid*>(LawScene&)> box_on_slope(float degrees)
{
    return [=](LawScene& w) {
        w.Plane(Point(0, 0, 0), Point(0, 0, degrees), 0.5f, 0.0f);
        const double a = radians(degrees);
        return std::vector<CSolid*>{w.Block("box", false, Point(float(-0.5 * std::sin(a)), float(0.5 * std::cos(a)), 0),
                                            Point(1, 1, 1), Point(0, 0, degrees), 1.0f, 0.0f)};
    };
}

// A 1 m box turned 45 degrees about z, wedged in the 0.8 m gap between two 1 m boxes on a floor,
// resting on their upper edges; the left box stands against a wall (facing +x at x = -2). All of
// roughness 0.7 (a pair's friction 0.49) and stiffness 0. Even with no friction on its faces the
// wedge would push the right box sideways with half its weight, less than the 0.74 of it that the
// right box's floor friction holds under the box and its share of the wedge.
std::vector<CSolid*> wedged_box(LawScene& w)
{
    w.Plane(Point(0, 0, 0), Point(0, 0, 0), 0.7f, 0.0f);
    w.Plane(Point(-2.0f, 0, 0), Point(0, 0, -90), 0.7f, 0.0f);
    const float y = float(1.0 + 0.5 * std::sqrt(2.0) - 0.4);
    return {w.Block("left", false, Point(-1.5f, 0.5f, 0.0f), Point(1, 1, 1), Point(0, 0, 0), 0.7f, 0.0f),
            w.Block("right", false, Point(0.3f, 0.5f, 0.0f), Point(1, 1, 1), Point(0, 0, 0), 0.7f, 0.0f),
            w.Block("wedge", false, Point(-0.6f, y, 0.0f), Point(1, 1, 1), Point(0, 0, 45), 0.7f, 0.0f)};
}

const StandingRow kStanding[] = {
    {"a box wedged between two boxes", kDown, wedged_box, 15000, 0.005, 0.005, 1.0},
    {"ten boxes with no attributes", kDown, column(10, 0.0f, 1.0f), 10000, 0.005, 0.006, 1.0},
    {"ten rough dead boxes", kDown, column(10, 0.5f, 0.0f), 10000, 0.005, 0.006, 1.0},
    {"three boxes with no attributes", kDown, column(3, 0.0f, 1.0f), 15000, 0.003, 0.002, 1.0},
    {"a box leaning against a wall", kDown, leaning_box, 15000, 0.005, 0.005, 1.0},
    {"a box on a slope of 20 degrees", kDown, box_on_slope(20.0f), 15000, 0.002, 0.002, 0.5},
    {"a box held to a wall by friction", Point(-5.0f, -2.0f, 0.0f),
     [](LawScene& w) {
         w.Plane(Point(0, 0, 0), Point(0, 0, -90), 0.5f, 0.0f);
         return std::vector<CSolid*>{
             w.Block("box", false, Point(0.5f, 3.0f, 0.0f), Point(1, 1, 1), Point(0, 0, 0), 1.0f, 0.0f)};
     },
     10000, 0.002, 0.002, 0.5},
    {"two weights on damped springs", kDown, chain({1, 1}, {10, 10}, 20.0f), 15000, 0.001, 0.001, 1.0},
    {"two weights on undamped springs", kDown, chain({1, 1}, {10, 10}, 0.0f), 15000, 0.001, 0.001, 1.0},
    {"a light weight over a heavy one on damped springs", kDown, chain({1, 100}, {10, 10000}, 20.0f), 15000, 0.001,
     0.001, 1.0},
    {"three weights on stiff damped springs", kDown, chain({1, 1, 1}, {5000, 500, 50}, 5.0f), 15000, 0.001, 0.001,
     1.0},
};

}  // namespace

class Standing : public ::testing::TestWithParam<std::tuple<StandingRow, Mode>> {};

// Each watched solid stays where it was put, sampled every 20 ms; left alone, the scene falls asleep.
TEST_P(Standing, StaysWhereItWasPut)
{
    const auto& [row, mode] = GetParam();
    LawScene w(row.gravity);
    const std::vector<CSolid*> watched = row.build(w);
    w.Build(mode.reversed);
    w.Start();
    std::vector<PhysVec3> start;
    std::vector<PhysQuat> turn0;
    for (CSolid* s : watched) {
        start.push_back(place(s));
        turn0.push_back(s->GetBody()->GetOrientation());
    }
    double side = 0.0, height = 0.0, turn = 0.0;
    int sideAt = 0, heightAt = 0;
    w.Run(row.ms, mode.awake, [&](int t) {
        for (std::size_t i = 0; i < watched.size(); ++i) {
            const PhysVec3 p = place(watched[i]);
            if (across(p, start[i]) > side) {
                side = across(p, start[i]);
                sideAt = t;
            }
            if (std::fabs(p[1] - start[i][1]) > height) {
                height = std::fabs(p[1] - start[i][1]);
                heightAt = t;
            }
            turn = std::max(turn, turned_degrees(watched[i], turn0[i]));
        }
    });
    EXPECT_LT(side, row.across) << "at " << sideAt << " ms";
    EXPECT_LT(height, row.along) << "at " << heightAt << " ms";
    EXPECT_LT(turn, row.turn);
    if (!mode.awake) {
        for (CSolid* s : w.Movable())
            EXPECT_TRUE(at_rest(s)) << "not asleep at " << row.ms << " ms";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Standing, ::testing::Combine(::testing::ValuesIn(kStanding), ::testing::ValuesIn(kModes)),
                         row_name<StandingRow>);

// ------------------------------------------------------------------------------------------------
// The friction cone: bodies whose friction cannot hold them slide at the rate it gives, and turn
// no more than the scene turns them.

namespace {

struct SlidingRow {
    const char* name;
    Point gravity;
    // Declares the scene and answers the sliding solid; its start speed along `direction` is
    // given as its velocity.
    std::function<CSolid*(LawScene&)> build;
    PhysVec3 direction;  // of the slide (unit)
    double speed;        // at the start
    double rate;         // the change of speed (m/s^2; negative: it slows down, and stops)
    int ms;
    double tolerance;    // of the distance slid and of the distance off the line (m)
    double turn;         // the most it may turn (degrees)
};

void PrintTo(const SlidingRow& r, std::ostream* os)
{
    *os << r.name;
}

// A 1 m box of roughness 1 on a plane of roughness 0.5 tilted 30 degrees: friction holds back
// 0.5 cos 30 of the pull along the slope's sin 30.
CSolid* box_down_slope(LawScene& w)
{
    w.Plane(Point(0, 0, 0), Point(0, 0, 30.0f), 0.5f, 0.0f);
    const double a = radians(30.0);
    return w.Block("box", false, Point(float(-0.5 * std::sin(a)), float(0.5 * std::cos(a)), 0.0f), Point(1, 1, 1),
                   Point(0, 0, 30.0f), 1.0f, 0.0f);
}

const SlidingRow kSliding[] = {
    {"a box down a slope of 30 degrees", kDown, box_down_slope,
     {-std::cos(radians(30.0)), -std::sin(radians(30.0)), 0.0}, 0.0,
     kG * (std::sin(radians(30.0)) - 0.5 * std::cos(radians(30.0))), 4000, 0.02, 1.0},
    // Pressed against a wall of roughness 0.5 by a sideways gravity of 0.5, sent along it at 4 m/s.
    {"a box sliding along a wall", Point(-0.5f, 0.0f, 0.0f),
     [](LawScene& w) {
         w.Block("wall", true, Point(-0.5f, 0.0f, 0.0f), Point(1, 20, 100), Point(0, 0, 0), 0.5f, 1.0f);
         CSolid* box = w.Block("box", false, Point(0.5f, 0.5f, 0.0f), Point(1, 1, 1), Point(0, 0, 0), 0.5f, 0.0f);
         box->SetVelocity(Point(0.0f, 0.0f, 4.0f));
         return box;
     },
     {0.0, 0.0, 1.0}, 4.0, -0.25 * 0.5, 6000, 0.03, 1.0},
    {"a rough box sliding to a stop", kDown,
     [](LawScene& w) {
         w.Plane(Point(0, 0, 0), Point(0, 0, 0), 0.5f, 0.0f);
         CSolid* box = w.Block("box", false, Point(0.0f, 0.5f, 0.0f), Point(1, 1, 1), Point(0, 0, 0), 0.5f, 0.0f);
         box->SetVelocity(Point(3.0f, 0.0f, 0.0f));
         return box;
     },
     {1.0, 0.0, 0.0}, 3.0, -0.25 * kG, 3000, 0.02, 1.0},
    {"a frictionless box sliding on", kDown,
     [](LawScene& w) {
         w.Plane(Point(0, 0, 0), Point(0, 0, 0), 0.0f);
         CSolid* box = w.Block("box", false, Point(0.0f, 0.5f, 0.0f), Point(1, 1, 1), Point(0, 0, 0), 0.0f, 1.0f);
         box->SetVelocity(Point(2.0f, 0.0f, 0.0f));
         return box;
     },
     {1.0, 0.0, 0.0}, 2.0, 0.0, 5000, 0.01, 0.5},
};

// Distance slid in `steps` physics steps from `speed` at `rate`, each step's speed change made
// before it moves the body, as the kit integrates; a slowing body stops for good.
double slid(double speed, double rate, long steps)
{
    double distance = 0.0;
    for (long k = 1; k <= steps; ++k) {
        const double v = speed + rate * kStep * double(k);
        if (rate < 0.0 && v <= 0.0)
            break;
        distance += v * kStep;
    }
    return distance;
}

}  // namespace

class Sliding : public ::testing::TestWithParam<std::tuple<SlidingRow, Mode>> {};

// Sampled every 20 ms, the body is where its speed and friction put it along the slide and stays on
// its line, and turns no more than the row allows.
TEST_P(Sliding, SlidesAtTheRateItsFrictionGives)
{
    const auto& [row, mode] = GetParam();
    LawScene w(row.gravity);
    CSolid* body = row.build(w);
    w.Build(mode.reversed);
    w.Start();
    const PhysVec3 start = place(body);
    const PhysQuat turn0 = body->GetBody()->GetOrientation();
    double off = 0.0, across_line = 0.0, turn = 0.0;
    int offAt = 0;
    w.Run(row.ms, mode.awake, [&](int t) {
        const PhysVec3 p = place(body);
        PhysVec3 d{p[0] - start[0], p[1] - start[1], p[2] - start[2]};
        const double along = d[0] * row.direction[0] + d[1] * row.direction[1] + d[2] * row.direction[2];
        const long steps = long(std::floor(w.Scene().GetEnvironment()->GetTime() / kStep + 1e-6));
        const double wrong = std::fabs(along - slid(row.speed, row.rate, steps));
        if (wrong > off) {
            off = wrong;
            offAt = t;
        }
        for (int k = 0; k < 3; ++k)
            d[k] -= along * row.direction[k];
        across_line = std::max(across_line, std::hypot(d[0], d[1], d[2]));
        turn = std::max(turn, turned_degrees(body, turn0));
    });
    EXPECT_LT(off, row.tolerance) << "at " << offAt << " ms";
    EXPECT_LT(across_line, row.tolerance);
    EXPECT_LT(turn, row.turn);
}

INSTANTIATE_TEST_SUITE_P(Table, Sliding, ::testing::Combine(::testing::ValuesIn(kSliding), ::testing::ValuesIn(kModes)),
                         row_name<SlidingRow>);

// ------------------------------------------------------------------------------------------------
// Symmetric landings and elastic energy: a body let go flat above a flat support gets the same push
// at every point of the face it lands on, so it neither turns nor drifts sideways; an elastic one
// never climbs above where it was let go.

namespace {

struct LandingRow {
    const char* name;
    // Declares the support and the body, let go at rest with its centre at `height`.
    std::function<CSolid*(LawScene&)> build;
    double height;
    bool elastic;
    int ms;
};

void PrintTo(const LandingRow& r, std::ostream* os)
{
    *os << r.name;
}

std::function<CSolid*(LawScene&)> on_plane(float planeRoughness, std::function<CSolid*(LawScene&)> body)
{
    return [=](LawScene& w) {
        w.Plane(Point(0, 0, 0), Point(0, 0, 0), planeRoughness);
        return body(w);
    };
}

std::function<CSolid*(LawScene&)> block(Point size, float y, float roughness, float stiffness)
{
    return [=](LawScene& w) {
        return w.Block("body", false, Point(1.3f, y, -2.7f), size, Point(0, 0, 0), roughness, stiffness);
    };
}

std::function<CSolid*(LawScene&)> cylinder(float radius, float length, float y, float roughness, float stiffness)
{
    return [=](LawScene& w) {
        return w.Cylinder("body", false, Point(1.3f, y, -2.7f), radius, length, Point(0, 0, 0), roughness, stiffness);
    };
}

std::function<CSolid*(LawScene&)> ball(float radius, float y, float roughness, float stiffness)
{
    return [=](LawScene& w) { return w.Ball("body", Point(0.0f, y, 0.0f), radius, roughness, stiffness); };
}

const LandingRow kLandings[] = {
    {"a box with no attributes on a rough plane", on_plane(0.5f, block(Point(1, 0.5f, 1), 2.25f, 0.0f, 1.0f)), 2.25,
     true, 20000},
    {"a rough elastic plate on a rough plane", on_plane(0.5f, block(Point(2, 0.2f, 2), 1.8f, 0.5f, 1.0f)), 1.8, true,
     20000},
    {"a rough elastic flat box on a rough plane", on_plane(0.5f, block(Point(1, 0.5f, 1), 2.25f, 0.5f, 1.0f)), 2.25,
     true, 20000},
    {"a rough elastic box on a rough plane", on_plane(0.5f, block(Point(1, 1, 1), 2.5f, 0.5f, 1.0f)), 2.5, true, 20000},
    {"an elastic cube on a plane", on_plane(0.0f, block(Point(1, 1, 1), 2.5f, 0.0f, 1.0f)), 2.5, true, 20000},
    {"an elastic cylinder on a plane", on_plane(0.0f, cylinder(0.4f, 1.0f, 2.5f, 0.0f, 1.0f)), 2.5, true, 20000},
    {"an elastic plate on a plane", on_plane(0.0f, block(Point(2, 0.2f, 2), 1.95f, 0.0f, 1.0f)), 1.95, true, 20000},
    {"a rough elastic cylinder on a rough plane", on_plane(0.5f, cylinder(0.4f, 1.0f, 2.5f, 0.5f, 1.0f)), 2.5, true,
     20000},
    {"a rough elastic ball on a rough plane", on_plane(0.5f, ball(0.5f, 2.5f, 0.5f, 1.0f)), 2.5, true, 20000},
    {"a rough half elastic plate on a rough plane", on_plane(0.5f, block(Point(2, 0.2f, 2), 2.1f, 0.5f, 0.5f)), 2.1,
     false, 8000},
    {"a rough dead box on a rough plane", on_plane(0.5f, block(Point(1, 1, 1), 2.5f, 0.5f, 0.0f)), 2.5, false, 5000},
    {"a rough elastic plate on a fixed block",
     [](LawScene& w) {
         w.Block("support", true, Point(0.0f, -0.5f, 0.0f), Point(4, 1, 4), Point(0, 0, 0), 0.5f, 1.0f);
         return w.Block("body", false, Point(0.0f, 2.1f, 0.0f), Point(2, 0.2f, 2), Point(0, 0, 0), 0.5f, 1.0f);
     },
     2.1, true, 20000},
};

}  // namespace

class Landing : public ::testing::TestWithParam<std::tuple<LandingRow, Mode>> {};

// Sampled every 20 ms: turned less than 2 degrees and drifted less than 5 cm; an elastic body's
// centre never higher than it was let go (within 0.01 mm), a dead one at rest in the end.
TEST_P(Landing, LandsWithoutTurningOrDrifting)
{
    const auto& [row, mode] = GetParam();
    LawScene w(kDown);
    CSolid* body = row.build(w);
    w.Build(mode.reversed);
    w.Start();
    const PhysVec3 start = place(body);
    const PhysQuat turn0 = body->GetBody()->GetOrientation();
    double drift = 0.0, turn = 0.0, highest = -1e9;
    int turnAt = 0, highestAt = 0;
    bool fell = false;
    w.Run(row.ms, mode.awake, [&](int t) {
        const PhysVec3 p = place(body);
        drift = std::max(drift, across(p, start));
        const double turned = turned_degrees(body, turn0);
        if (turned > turn) {
            turn = turned;
            turnAt = t;
        }
        fell = fell || p[1] < row.height - 0.1;
        if (fell && p[1] > highest) {
            highest = p[1];
            highestAt = t;
        }
    });
    EXPECT_LT(turn, 2.0) << "at " << turnAt << " ms";
    EXPECT_LT(drift, 0.05);
    if (row.elastic) {
        EXPECT_LT(highest, row.height + 1e-5) << "at " << highestAt << " ms";
    } else if (!mode.awake) {
        EXPECT_TRUE(at_rest(body));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Landing, ::testing::Combine(::testing::ValuesIn(kLandings), ::testing::ValuesIn(kModes)),
                         row_name<LandingRow>);

// ------------------------------------------------------------------------------------------------
// Edits: taking a support or a force away wakes whatever touched it or hung from it, asleep or not.

namespace {

struct EditRow {
    const char* name;
    // Declares the scene; answers the solid to watch.
    std::function<CSolid*(LawScene&)> build;
    // The edit, made at 3 s, when a scene left alone is asleep.
    std::function<void(LawScene&, CSolid* watched)> edit;
    double fallTo;   // where the watched solid's centre is at most (y) ...
    int within;      // ... this long after the edit (ms)
};

void PrintTo(const EditRow& r, std::ostream* os)
{
    *os << r.name;
}

CSolid* find(LawScene& w, const char* name)
{
    return w.Scene().FindSolid(name);
}

// Three 1 m boxes (roughness 0.5, stiffness 0) stood on each other on a plane.
CSolid* three_boxes(LawScene& w)
{
    w.Plane(Point(0, 0, 0), Point(0, 0, 0), 0.5f, 0.0f);
    w.Block("bottom", false, Point(0.0f, 0.5f, 0.0f), Point(1, 1, 1), Point(0, 0, 0), 0.5f, 0.0f);
    w.Block("middle", false, Point(0.0f, 1.5f, 0.0f), Point(1, 1, 1), Point(0, 0, 0), 0.5f, 0.0f);
    return w.Block("top", false, Point(0.0f, 2.5f, 0.0f), Point(1, 1, 1), Point(0, 0, 0), 0.5f, 0.0f);
}

// A 1 m box (roughness 0.5, stiffness 0) on a fixed 2 x 0.2 x 2 shelf 2 m above a plane.
CSolid* box_on_shelf(LawScene& w)
{
    w.Plane(Point(0, 0, 0), Point(0, 0, 0), 0.5f, 0.0f);
    w.Block("shelf", true, Point(0.0f, 2.0f, 0.0f), Point(2, 0.2f, 2), Point(0, 0, 0), 0.5f, 0.0f);
    return w.Block("box", false, Point(0.0f, 2.6f, 0.0f), Point(1, 1, 1), Point(0, 0, 0), 0.5f, 0.0f);
}

// Two 1 kg weights on damped springs of 100 under a hook at (0 15 0), at their balance.
CSolid* damped_chain(LawScene& w)
{
    CSolid* hook = w.Hook(Point(0.0f, 15.0f, 0.0f));
    const double upper = 15.0 - 1.0 - 2.0 * kG / 100.0;
    const double lower = upper - 1.0 - kG / 100.0;
    CSolid* a = w.Ball("upper", Point(0.0f, float(upper), 0.0f), 0.05f, 0.0f, 0.0f);
    CSolid* b = w.Ball("lower", Point(0.0f, float(lower), 0.0f), 0.05f, 0.0f, 0.0f);
    w.Spring(a, hook, 1.0f, 100.0f, 5.0f);
    w.Spring(b, a, 1.0f, 100.0f, 5.0f);
    return b;
}

const EditRow kEdits[] = {
    {"removing the bottom box of three", three_boxes,
     [](LawScene& w, CSolid*) {
         CSolid* bottom = find(w, "bottom");
         w.Forget(bottom);
         w.Scene().RemoveSolid(bottom);
     },
     1.51, 1500},
    {"moving the bottom box of three away", three_boxes,
     [](LawScene& w, CSolid*) { find(w, "bottom")->SetPosition(Point(3.0f, 0.5f, 0.0f)); }, 1.51, 1500},
    {"removing the shelf under a box", box_on_shelf,
     [](LawScene& w, CSolid*) { w.Scene().RemoveSolid(find(w, "shelf")); }, 0.51, 1500},
    {"removing the volume of the shelf under a box", box_on_shelf,
     [](LawScene& w, CSolid*) { find(w, "shelf")->DeleteVolume(); }, 0.51, 1500},
    {"moving the shelf from under a box", box_on_shelf,
     [](LawScene& w, CSolid*) { find(w, "shelf")->SetPosition(Point(5.0f, 2.0f, 0.0f)); }, 0.51, 1500},
    {"unfixing the shelf under a box", box_on_shelf, [](LawScene& w, CSolid*) { find(w, "shelf")->SetFixed(false); },
     0.71, 1500},
    {"removing the spring above a chain", damped_chain,
     [](LawScene& w, CSolid*) {
         CSolid* upper = find(w, "upper");
         upper->RemoveForce(upper->GetForce(0)).reset();
     },
     11.0, 1000},
    {"removing the joint a ball hangs from",
     [](LawScene& w) {
         CSolid* hook = w.Hook(Point(0.0f, 5.0f, 0.0f));
         CSolid* ball = w.Ball("ball", Point(0.0f, 4.0f, 0.0f), 0.2f, 0.0f, 0.0f);
         w.Joint(ball, hook, Point(0.0f, 1.0f, 0.0f));
         return ball;
     },
     [](LawScene&, CSolid* ball) { ball->RemoveLink(ball->GetLink(0)).reset(); }, 0.0, 1000},
};

}  // namespace

class Edit : public ::testing::TestWithParam<std::tuple<EditRow, Mode>> {};

// At 3 s (when the scene left alone is asleep) the edit takes the watched solid's support or force
// away; it falls as far as nothing holds it.
TEST_P(Edit, WakesWhatItTakesASupportFrom)
{
    const auto& [row, mode] = GetParam();
    LawScene w(kDown);
    CSolid* watched = row.build(w);
    w.Build(mode.reversed);
    w.Start();
    w.Run(3000, mode.awake);
    if (!mode.awake) {
        for (CSolid* s : w.Movable())
            ASSERT_TRUE(at_rest(s)) << "not asleep at the edit";
    }
    row.edit(w, watched);
    w.Run(3000 + row.within, mode.awake);
    EXPECT_LT(place(watched)[1], row.fallTo);
}

INSTANTIATE_TEST_SUITE_P(Table, Edit, ::testing::Combine(::testing::ValuesIn(kEdits), ::testing::ValuesIn(kModes)),
                         row_name<EditRow>);
