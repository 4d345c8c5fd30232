// How solids move as a page sees them, through the scene model: positions sampled over seconds of
// scene time in scenes a user would write (springs, walls, slopes, bodies drifting or sliding).

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "core/Scene.h"
#include "core/forces/DampingSolidForce.h"
#include "core/forces/GravityForce.h"
#include "core/forces/SpringForce.h"
#include "core/solids/Solid.h"
#include "core/volumes/VolBox.h"
#include "core/volumes/VolCylinder.h"
#include "core/volumes/VolPlan.h"
#include "core/volumes/VolSphere.h"
#include "platform/physics/PhysicsKit.h"

namespace {

// The gravity a GravityForce gives by default, as the scene holds it.
const double kG = double(9.81f);

// A named table case's name as a test name: letters and digits kept, the rest underscores.
template <class Case>
std::string case_name(const ::testing::TestParamInfo<Case>& info)
{
    std::string name;
    for (const char* c = info.param.name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

// A running scene and the solids made in it.
class World {
public:
    explicit World(const Point& gravity)
    {
        auto force = std::make_unique<CGravityForce>(&m_scene);
        force->SetGravity(gravity);
        m_scene.AddGlobalForce(std::move(force));
    }

    CScene& Scene() { return m_scene; }

    // A fixed plane volume through `at`; unrotated its face looks up (+y).
    CSolid* Plane(const Point& at, const Point& rotation, float roughness, float stiffness = 1.0f)
    {
        CSolid* s = Add("plane", true, at, roughness, stiffness);
        s->SetRotation(rotation);
        return Finish(s, std::make_unique<CVolPlan>("planeVolume"));
    }

    CSolid* Box(const char* name, const Point& at, float roughness, float stiffness)
    {
        return Finish(Add(name, false, at, roughness, stiffness), std::make_unique<CVolBox>("boxVolume"));
    }

    CSolid* Ball(const char* name, const Point& at, float radius, float roughness, float stiffness)
    {
        auto volume = std::make_unique<CVolSphere>("ballVolume");
        volume->SetRadius(radius);
        return Finish(Add(name, false, at, roughness, stiffness), std::move(volume));
    }

    // A cylinder volume standing on its end (axis y).
    CSolid* Cylinder(const char* name, bool fixed, const Point& at, float radius, float length, float roughness,
                     float stiffness)
    {
        auto volume = std::make_unique<CVolCylinder>("cylinderVolume");
        volume->SetRadius(radius);
        volume->SetLength(length);
        return Finish(Add(name, fixed, at, roughness, stiffness), std::move(volume));
    }

    CSolid* Block(const char* name, bool fixed, const Point& at, const Point& size, float roughness, float stiffness)
    {
        auto volume = std::make_unique<CVolBox>("blockVolume");
        volume->SetSize(size.x, size.y, size.z);
        return Finish(Add(name, fixed, at, roughness, stiffness), std::move(volume));
    }

    // A fixed solid that meets nothing, for springs to hang from.
    CSolid* Hook(const Point& at)
    {
        CSolid* s = Add("hook", true, at, 0.0f, 0.0f);
        s->CreateBody();
        return s;
    }

    // An undamped spring on `solid` to `target`, both anchored at their origins.
    void Spring(CSolid* solid, CSolid* target, float restLength, float constant)
    {
        auto spring = std::make_unique<CSpringForce>(&m_scene);
        spring->SetSolid(solid);
        spring->SetTarget(target);
        spring->SetRestingLength(restLength);
        spring->SetConstant(constant);
        spring->SetDamping(0.0f);
        CSpringForce* raw = spring.get();
        solid->AddForce(std::move(spring));
        raw->Apply();
    }

    // Starts the clock at scene time 0.
    void Start()
    {
        m_scene.SetRunning(true);
        m_scene.Simulate(0);
    }

private:
    CSolid* Add(const char* name, bool fixed, const Point& at, float roughness, float stiffness)
    {
        auto s = std::make_unique<CSolid>(name, &m_scene);
        s->SetFixed(fixed);
        s->SetPosition(at);
        s->SetRoughness(roughness);
        s->SetStiffness(stiffness);
        CSolid* raw = s.get();
        m_scene.AddSolid(std::move(s));
        return raw;
    }

    CSolid* Finish(CSolid* s, std::unique_ptr<CVol> volume)
    {
        s->SetVolume(std::move(volume));
        s->BuildVolumeShape();
        s->CreateBody();
        return s;
    }

    CScene m_scene;
};

// --- a weight on an undamped spring under a fixed hook

struct SpringCase {
    double constant;
    double release;  // below the balance, where it is let go at rest
    bool gravity;
};

void PrintTo(const SpringCase& c, std::ostream* os)
{
    *os << "constant " << c.constant << ", released " << c.release * 1000 << " mm from the balance"
        << (c.gravity ? "" : ", no gravity");
}

std::vector<SpringCase> spring_cases()
{
    std::vector<SpringCase> cases;
    for (double constant : {1.0, 10.0, 100.0, 3000.0, 10000.0}) {
        for (double release : {0.0, 0.001, 0.002, 0.01})
            cases.push_back({constant, release, true});
        cases.push_back({constant, 0.002, false});
    }
    return cases;
}

}  // namespace

class SpringSwing : public ::testing::TestWithParam<SpringCase> {};

// A 1 kg ball hangs from a hook by a spring of resting length 1. Let go at rest at its balance
// (the resting length and m g / constant below the hook) it stays there within 0.1 mm; let go
// below it, it swings about the balance as far as it was let go, within 3 %, for ten periods,
// sampled every millisecond of scene time.
TEST_P(SpringSwing, SwingsAsFarAsItWasLetGo)
{
    const SpringCase& c = GetParam();
    World world(Point(0.0f, c.gravity ? -9.81f : 0.0f, 0.0f));
    const double hookY = 10.0;
    const double balance = hookY - 1.0 - (c.gravity ? kG / c.constant : 0.0);
    CSolid* hook = world.Hook(Point(0.0f, float(hookY), 0.0f));
    CSolid* ball = world.Ball("ball", Point(0.0f, float(balance - c.release), 0.0f), 0.1f, 0.0f, 0.0f);
    world.Spring(ball, hook, 1.0f, float(c.constant));
    world.Start();
    const double period = 2.0 * std::numbers::pi / std::sqrt(c.constant);
    const int end = int(std::ceil(std::max(10.0 * period, 1.0) * 1000.0));
    double widest = 0.0, widestLate = 0.0;
    for (int t = 1; t <= end; ++t) {
        world.Scene().Simulate(t);
        const double off = std::fabs(double(ball->GetPosition().y) - balance);
        widest = std::max(widest, off);
        if (t > end / 2)
            widestLate = std::max(widestLate, off);
    }
    if (c.release == 0.0) {
        EXPECT_LT(widest, 1e-4);
    } else {
        EXPECT_LT(widest, 1.03 * c.release);
        EXPECT_GT(widestLate, 0.97 * c.release);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SpringSwing, ::testing::ValuesIn(spring_cases()),
                         [](const ::testing::TestParamInfo<SpringCase>& info) {
                             const SpringCase& c = info.param;
                             return "constant_" + std::to_string(int(c.constant)) + "_released_" +
                                    std::to_string(int(std::lround(c.release * 10000))) + "_tenths_mm" +
                                    (c.gravity ? "" : "_no_gravity");
                         });

// --- a box sliding along a wall, and bodies that have nothing to do with it

namespace {

// Movable bodies far from the box (30 m and more), resting where they are: on the floor, or pressed
// by the same sideways gravity against a wall of their own.
struct Bystanders {
    const char* name;
    int onFloor;
    int atOwnWall;
};

void PrintTo(const Bystanders& b, std::ostream* os)
{
    *os << b.name;
}

const Bystanders kBystanders[] = {
    {"one ball on the floor", 1, 0}, {"one ball at its own wall", 0, 1}, {"two balls", 2, 0},
    {"three balls", 2, 1},           {"five balls", 3, 2},
};

// The floor is frictionless, the wall (stiffness 1, roughness 0.5) faces +x at x = 0; the 1 m box
// (stiffness 0.5, roughness 0.5) is pressed against it by a sideways gravity of 0.5 and sent along
// it at 4 m/s, made before or after the floor and the wall. Its centre every 20 ms for 6 s.
std::vector<Point> slide_along_wall(const Bystanders& others, bool boxFirst = false)
{
    World world(Point(-0.5f, -9.81f, 0.0f));
    CSolid* box = boxFirst ? world.Box("box", Point(0.5f, 0.5f, 0.0f), 0.5f, 0.5f) : nullptr;
    world.Plane(Point(0, 0, 0), Point(0, 0, 0), 0.0f);
    world.Plane(Point(0, 0, 0), Point(0, 0, -90), 0.5f);
    if (!boxFirst)
        box = world.Box("box", Point(0.5f, 0.5f, 0.0f), 0.5f, 0.5f);
    for (int i = 0; i < others.onFloor; ++i)
        world.Ball("ball", Point(30.0f + 3.0f * float(i), 0.5f, 0.0f), 0.5f, 0.5f, 0.5f);
    for (int i = 0; i < others.atOwnWall; ++i) {
        const float x = 50.0f + 5.0f * float(i);
        world.Plane(Point(x, 0, 0), Point(0, 0, -90), 0.5f);
        world.Ball("ball", Point(x + 0.5f, 0.5f, 0.0f), 0.5f, 0.5f, 0.5f);
    }
    world.Start();
    world.Scene().Simulate(20);
    box->SetVelocity(Point(0.0f, 0.0f, 4.0f));
    std::vector<Point> track;
    for (int t = 40; t <= 6000; t += 20) {
        world.Scene().Simulate(t);
        track.push_back(box->GetPosition());
    }
    return track;
}

}  // namespace

// Alone, the box slows down at the combined roughness times the sideways pull, 0.25 * 0.5,
// whichever was made first.
TEST(WallSlide, SlowsDownAsItsFrictionSays)
{
    for (bool boxFirst : {false, true}) {
        SCOPED_TRACE(boxFirst ? "box made first" : "box made last");
        const std::vector<Point> track = slide_along_wall({"none", 0, 0}, boxFirst);
        const double t = 5.98;  // since it was sent
        EXPECT_NEAR(track.back().z, 4.0 * t - 0.5 * 0.125 * t * t, 0.03);
        EXPECT_NEAR(track.back().x, 0.5, 0.001);
    }
}

class WallSlideWithOthers : public ::testing::TestWithParam<Bystanders> {};

// Bodies that never touch the box, directly or through others, leave its slide as it was alone:
// within 1 mm at every sample.
TEST_P(WallSlideWithOthers, SlidesAsAlone)
{
    const std::vector<Point> alone = slide_along_wall({"none", 0, 0});
    const std::vector<Point> track = slide_along_wall(GetParam());
    ASSERT_EQ(track.size(), alone.size());
    double widest = 0.0;
    for (std::size_t i = 0; i < track.size(); ++i)
        widest = std::max(widest, double((track[i] - alone[i]).Length()));
    EXPECT_LT(widest, 0.001);
}

INSTANTIATE_TEST_SUITE_P(Table, WallSlideWithOthers, ::testing::ValuesIn(kBystanders),
                         case_name<Bystanders>);

// --- bodies that touch others, moved by a force or moving on, however slowly

namespace {

struct MovingCase {
    const char* name;
    Point gravity;
    // Makes the scene and answers the coordinate that shows the motion.
    std::function<std::function<double()>(World&)> build;
    double perSecond;  // the coordinate still covers at least this much in every whole second
    double atEnd;      // and has gone at least this far from where it started by 20 s (0: not checked)
};

void PrintTo(const MovingCase& c, std::ostream* os)
{
    *os << c.name;
}

const Point kDown(0.0f, -9.81f, 0.0f);

// A frictionless 1 m box (stiffness 0) on a frictionless floor, sent along x.
std::function<std::function<double()>(World&)> sliding_box(float speed)
{
    return [speed](World& w) -> std::function<double()> {
        w.Plane(Point(0, 0, 0), Point(0, 0, 0), 0.0f);
        CSolid* box = w.Box("box", Point(0.0f, 0.5f, 0.0f), 0.0f, 0.0f);
        box->SetVelocity(Point(speed, 0.0f, 0.0f));
        return [box] { return double(box->GetPosition().x); };
    };
}

// That box tied to a hook 2 m away by a horizontal spring of 100 (resting length 2), let go
// `release` past its balance.
std::function<std::function<double()>(World&)> box_on_spring(float release)
{
    return [release](World& w) -> std::function<double()> {
        w.Plane(Point(0, 0, 0), Point(0, 0, 0), 0.0f);
        CSolid* hook = w.Hook(Point(-2.0f, 0.5f, 0.0f));
        CSolid* box = w.Box("box", Point(release, 0.5f, 0.0f), 0.0f, 0.0f);
        w.Spring(box, hook, 2.0f, 100.0f);
        return [box] { return double(box->GetPosition().x); };
    };
}

// A ball (radius 0.5, roughness 0.5) let go on a floor of roughness 0.5 tilted by `degrees`: it
// rolls downhill at 5/7 g sin(angle).
std::function<std::function<double()>(World&)> ball_on_slope(float degrees)
{
    return [degrees](World& w) -> std::function<double()> {
        w.Plane(Point(0, 0, 0), Point(0, 0, degrees), 0.5f, 0.0f);
        CSolid* ball = w.Ball("ball", Point(0.0f, 0.5f, 0.0f), 0.5f, 0.5f, 0.0f);
        return [ball] { return -double(ball->GetPosition().x); };
    };
}

double rolled(double degrees, double seconds)
{
    return 0.5 * 5.0 / 7.0 * kG * std::sin(degrees * std::numbers::pi / 180.0) * seconds * seconds;
}

const MovingCase kMovingCases[] = {
    {"box on a frictionless floor on a spring let go 5 mm from its balance", kDown, box_on_spring(0.005f), 0.009,
     0.0},
    {"box on a frictionless floor on a spring let go 9 mm from its balance", kDown, box_on_spring(0.009f), 0.016,
     0.0},
    {"ball on a floor tilted 0.01 degrees", kDown, ball_on_slope(0.01f), 0.0005, 0.9 * rolled(0.01, 20.0)},
    {"ball on a floor tilted 0.02 degrees", kDown, ball_on_slope(0.02f), 0.001, 0.9 * rolled(0.02, 20.0)},
    {"two touching boxes drifting at 0.5 cm/s without gravity", Point(0, 0, 0),
     [](World& w) -> std::function<double()> {
         // Overlapping by less than the solver lets touching bodies overlap, so they touch and
         // are not pushed apart.
         CSolid* a = w.Box("a", Point(0.0f, 0.0f, 0.0f), 0.5f, 0.0f);
         CSolid* b = w.Box("b", Point(0.9997f, 0.0f, 0.0f), 0.5f, 0.0f);
         a->SetVelocity(Point(0.0f, 0.005f, 0.0f));
         b->SetVelocity(Point(0.0f, 0.005f, 0.0f));
         return [a] { return double(a->GetPosition().y); };
     },
     0.0045, 0.09},
    {"frictionless box sliding at 1 cm/s", kDown, sliding_box(0.01f), 0.009, 0.18},
    {"frictionless box sliding at 5 mm/s", kDown, sliding_box(0.005f), 0.0045, 0.09},
    {"frictionless box sliding at 2 mm/s", kDown, sliding_box(0.002f), 0.0018, 0.036},
};

}  // namespace

class MovingOn : public ::testing::TestWithParam<MovingCase> {};

// A body that a force speeds up or turns back, or that nothing slows down, is not at rest however
// slowly it goes: sampled every 20 ms for 20 s, it covers its share in every second, and ends
// where it should.
TEST_P(MovingOn, DoesNotStopForTwentySeconds)
{
    const MovingCase& c = GetParam();
    World world(c.gravity);
    const std::function<double()> coordinate = c.build(world);
    world.Start();
    const double start = coordinate();
    for (int second = 0; second < 20; ++second) {
        double low = coordinate(), high = low;
        for (int t = 20; t <= 1000; t += 20) {
            world.Scene().Simulate(second * 1000 + t);
            low = std::min(low, coordinate());
            high = std::max(high, coordinate());
        }
        ASSERT_GE(high - low, c.perSecond) << "in second " << second + 1;
    }
    if (c.atEnd > 0.0) {
        EXPECT_GE(coordinate() - start, c.atEnd);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, MovingOn, ::testing::ValuesIn(kMovingCases),
                         case_name<MovingCase>);

// --- a damped body coasting to a stop

namespace {

struct DampingCase {
    float factor;      // as the scene's reader or a script gives it: the float nearest the text
    double kitValue;   // -10 ln(1 - factor) for the factor as written, 1000 above 0.999
};

void PrintTo(const DampingCase& c, std::ostream* os)
{
    *os << "factor " << c.factor;
}

const DampingCase kDampingCases[] = {
    {0.0f, 0.0}, {0.5f, 6.931471805599453}, {0.999f, 69.07755278982135}, {0.9995f, 1000.0}};

}  // namespace

class DampedCoast : public ::testing::TestWithParam<DampingCase> {};

// A ball sent at 1 m/s without gravity under a DampingSolidForce: its body takes the kit value of
// the factor as written, and the ball coasts as far as that value says. Damping scales the speed by
// e^(-d h) before each step of h, so it goes h / (e^(d h) - 1) in all; undamped, 1 m a second.
TEST_P(DampedCoast, GoesAsFarAsTheFactorSays)
{
    const DampingCase& c = GetParam();
    World world(Point(0.0f, 0.0f, 0.0f));
    CSolid* ball = world.Ball("ball", Point(0.0f, 0.0f, 0.0f), 0.5f, 0.0f, 0.0f);
    auto force = std::make_unique<CDampingSolidForce>(&world.Scene());
    force->SetSolid(ball);
    CDampingSolidForce* damping = force.get();
    ball->AddForce(std::move(force));
    damping->SetLinear(c.factor);
    damping->SetAngular(c.factor);
    EXPECT_NEAR(damping->GetLinearKitValue(), c.kitValue, 1e-9);
    EXPECT_NEAR(damping->GetAngularKitValue(), c.kitValue, 1e-9);
    EXPECT_NEAR(ball->GetBody()->GetLinearDamping(), c.kitValue, 1e-9);
    ball->SetVelocity(Point(1.0f, 0.0f, 0.0f));
    world.Start();
    for (int t = 20; t <= 2000; t += 20)
        world.Scene().Simulate(t);
    const double h = 1.0 / 120.0;
    const double expected = c.kitValue > 0.0 ? h / std::expm1(c.kitValue * h) : 2.0;
    EXPECT_NEAR(ball->GetPosition().x, expected, 0.01 * expected);
}

INSTANTIATE_TEST_SUITE_P(Table, DampedCoast, ::testing::ValuesIn(kDampingCases),
                         [](const ::testing::TestParamInfo<DampingCase>& info) {
                             return "factor_" + std::to_string(std::lround(info.param.factor * 10000)) + "_in_10000";
                         });

// --- chains of weights on springs under a hook

namespace {

struct ChainCase {
    const char* name;
    // From the top: each weight's mass, and the constant of the spring above it (resting length 1).
    std::vector<double> masses;
    std::vector<double> constants;
    double release;  // the lowest weight is let go this far below its balance, the others at theirs
    int nudgeAt = 0; // if not 0, all start at their balance and the lowest is sent down at 1 cm/s then
};

void PrintTo(const ChainCase& c, std::ostream* os)
{
    *os << c.name;
}

const ChainCase kChainCases[] = {
    {"1 kg on 5000 and 1 kg on 100, 2 mm", {1, 1}, {5000, 100}, 0.002},
    {"1 kg on 2000 and 1 kg on 20, 2 mm", {1, 1}, {2000, 20}, 0.002},
    {"100 kg on 10000 and 1 kg on 10, 20 mm", {100, 1}, {10000, 10}, 0.02},
    {"three of 1 kg on 5000, 500 and 50, 5 mm", {1, 1, 1}, {5000, 500, 50}, 0.005},
    {"four from 10 kg to 1 kg on 3000 to 30, 10 mm", {10, 5, 2, 1}, {3000, 1000, 100, 30}, 0.01},
    {"five light over heavy, 10 mm", {0.5, 1, 2, 4, 8}, {6000, 4000, 2000, 500, 200}, 0.01},
    {"five of 1 kg on 100, 10 mm", {1, 1, 1, 1, 1}, {100, 100, 100, 100, 100}, 0.01},
    {"1 kg on 5000 and 1 kg on 100 asleep, sent at 5 s", {1, 1}, {5000, 100}, 0.0, 5000},
    {"three of 1 kg on 5000, 500 and 50 asleep, sent at 5 s", {1, 1, 1}, {5000, 500, 50}, 0.0, 5000},
};

}  // namespace

class SpringChain : public ::testing::TestWithParam<ChainCase> {};

// A chain of balls hangs from a fixed hook at (0 15 0), each by an undamped spring from the one
// above. Its energy (motion, stretch and height) above that of the chain at its balance never grows
// by more than 1 % over 20 s, sampled every 20 ms, even where the stiff top of a chain barely moves
// while the weights below it swing, or where the chain fell asleep at its balance and is woken by
// a push on its lowest ball. The energy measured is the one the kit's step
// keeps (for springs taken half before and half after each step of h, the stretch energy less
// h^2 / 8 of the squared spring forces over the masses), which equals the plain energy to within
// (omega h)^2.
TEST_P(SpringChain, EnergyNeverGrows)
{
    const ChainCase& c = GetParam();
    const std::size_t n = c.masses.size();
    World world(Point(0.0f, -9.81f, 0.0f));
    const double hookY = 15.0;
    // At the balance each spring carries the weight of everything below it.
    std::vector<double> balanceStretch(n), balanceY(n);
    double y = hookY;
    for (std::size_t i = 0; i < n; ++i) {
        double below = 0.0;
        for (std::size_t j = i; j < n; ++j)
            below += c.masses[j];
        balanceStretch[i] = below * kG / c.constants[i];
        y -= 1.0 + balanceStretch[i];
        balanceY[i] = y;
    }
    std::vector<CSolid*> balls(n);
    CSolid* above = world.Hook(Point(0.0f, float(hookY), 0.0f));
    for (std::size_t i = 0; i < n; ++i) {
        const double at = balanceY[i] - (i + 1 == n ? c.release : 0.0);
        balls[i] = world.Ball("ball", Point(0.0f, float(at), 0.0f), 0.05f, 0.0f, 0.0f);
        balls[i]->SetMass(float(c.masses[i]));
        world.Spring(balls[i], above, 1.0f, float(c.constants[i]));
        above = balls[i];
    }
    world.Start();
    const double h = 1.0 / 120.0;
    const auto energy = [&] {
        std::vector<double> py(n), vy(n), stretch(n);
        double kinetic = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const PhysVec3 p = balls[i]->GetBody()->GetPosition();
            const PhysVec3 v = balls[i]->GetBody()->GetLinearVelocity();
            py[i] = p[1];
            kinetic += 0.5 * c.masses[i] * (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        }
        double stored = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            stretch[i] = ((i == 0 ? hookY : py[i - 1]) - py[i]) - 1.0 - balanceStretch[i];
            stored += 0.5 * c.constants[i] * stretch[i] * stretch[i];
        }
        // The force on each ball out of its balance, and the step's share of it.
        double forces = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double f = c.constants[i] * stretch[i] - (i + 1 < n ? c.constants[i + 1] * stretch[i + 1] : 0.0);
            forces += f * f / c.masses[i];
        }
        return kinetic + stored - h * h / 8.0 * forces;
    };
    double start = energy();
    double most = start;
    int mostAt = 0;
    for (int t = 20; t <= 20000; t += 20) {
        world.Scene().Simulate(t);
        if (t == c.nudgeAt) {
            ASSERT_EQ(balls.back()->GetBody()->GetLinearVelocity(), (PhysVec3{0.0, 0.0, 0.0})) << "not asleep";
            balls.back()->SetVelocity(Point(0.0f, -0.01f, 0.0f));
            start = energy();
            most = start;
        }
        const double e = energy();
        if (e > most) {
            most = e;
            mostAt = t;
        }
    }
    ASSERT_GT(start, 0.0);
    EXPECT_LE(most, 1.01 * start) << "at " << mostAt << " ms";
}

INSTANTIATE_TEST_SUITE_P(Table, SpringChain, ::testing::ValuesIn(kChainCases), case_name<ChainCase>);

// Two balls pulled together by a spring still collide: the spring ties their islands, not their
// surfaces. Without gravity, a spring of resting length 0 between balls of radius 0.5 set 2 m
// apart meet at 14 m/s, and their centres never come much closer than the radii allow (they pass
// through each other when nothing stops them), sampled every step for 5 s.
TEST(SpringChain, BallsOnASpringStillCollide)
{
    World world(Point(0.0f, 0.0f, 0.0f));
    CSolid* a = world.Ball("a", Point(0.0f, 0.0f, 0.0f), 0.5f, 0.0f, 0.0f);
    CSolid* b = world.Ball("b", Point(2.0f, 0.0f, 0.0f), 0.5f, 0.0f, 0.0f);
    world.Spring(a, b, 0.0f, 100.0f);
    world.Start();
    double closest = 2.0;
    for (int t = 1; t <= 5000; ++t) {
        world.Scene().Simulate(t);
        closest = std::min(closest, double((b->GetPosition() - a->GetPosition()).Length()));
    }
    EXPECT_GT(closest, 0.95);
}

// --- straight stacks of boxes

namespace {

struct StackCase {
    const char* name;
    int boxes;
    bool attributes;  // false: the solids' defaults, as a scene that writes none gets them
    float roughness;
    float stiffness;
    bool topFirst;
};

void PrintTo(const StackCase& c, std::ostream* os)
{
    *os << c.name;
}

const StackCase kStackCases[] = {
    {"ten with no attributes", 10, false, 0.0f, 1.0f, false},
    {"ten with no attributes top first", 10, false, 0.0f, 1.0f, true},
    {"ten frictionless and dead", 10, true, 0.0f, 0.0f, false},
    {"ten frictionless and dead top first", 10, true, 0.0f, 0.0f, true},
    {"ten rough", 10, true, 0.5f, 0.0f, false},
    {"ten rough top first", 10, true, 0.5f, 0.0f, true},
    {"ten rough and elastic", 10, true, 0.5f, 0.5f, false},
    {"three with no attributes", 3, false, 0.0f, 1.0f, false},
    {"five frictionless and dead top first", 5, true, 0.0f, 0.0f, true},
};

}  // namespace

class StraightStack : public ::testing::TestWithParam<StackCase> {};

// 1 m boxes stacked exactly on a floor of the same attributes stand for 60 s: the top box stays
// within 5 mm of the vertical line it was put on, sampled every 500 ms (and sinks no more than
// the overlap the solver leaves at each contact, 0.5 mm, allows), and the stack comes to rest.
TEST_P(StraightStack, StandsAndComesToRest)
{
    const StackCase& c = GetParam();
    World world(kDown);
    std::vector<CSolid*> boxes(std::size_t(c.boxes), nullptr);
    const auto add_box = [&](int i) {
        CSolid* box = world.Box("box", Point(0.0f, 0.5f + float(i), 0.0f), c.roughness, c.stiffness);
        if (!c.attributes) {
            box->SetRoughness(0.0f);
            box->SetStiffness(1.0f);
        }
        boxes[std::size_t(i)] = box;
    };
    world.Plane(Point(0, 0, 0), Point(0, 0, 0), c.roughness, c.stiffness);
    for (int i = 0; i < c.boxes; ++i)
        add_box(c.topFirst ? c.boxes - 1 - i : i);
    world.Start();
    const Point top0 = boxes.back()->GetPosition();
    double widest = 0.0, deepest = 0.0;
    int widestAt = 0;
    for (int t = 500; t <= 60000; t += 500) {
        world.Scene().Simulate(t);
        const Point top = boxes.back()->GetPosition();
        const double off = std::hypot(double(top.x - top0.x), double(top.z - top0.z));
        if (off > widest) {
            widest = off;
            widestAt = t;
        }
        deepest = std::max(deepest, double(top0.y - top.y));
    }
    EXPECT_LT(widest, 0.005) << "at " << widestAt << " ms";
    EXPECT_LT(deepest, 0.0006 * c.boxes);
    for (CSolid* box : boxes) {
        const PhysVec3 v = box->GetBody()->GetLinearVelocity();
        const PhysVec3 w = box->GetBody()->GetAngularVelocity();
        EXPECT_EQ(v, (PhysVec3{0.0, 0.0, 0.0})) << box->GetPosition().y;
        EXPECT_EQ(w, (PhysVec3{0.0, 0.0, 0.0})) << box->GetPosition().y;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, StraightStack, ::testing::ValuesIn(kStackCases), case_name<StackCase>);

// --- bodies landing flat

namespace {

struct LandingCase {
    const char* name;
    bool cylinder;       // the falling body: a cylinder of radius 0.3 and length 0.4, else a 0.6 m box
    int support;         // 0: a plane volume, 1: a fixed 2 m box, 2: a fixed cylinder of radius 0.6
    float height;        // of the fall
    float stiffness;     // of both
    float radius = 0.3f;  // of the falling cylinder
    float length = 0.4f;
};

void PrintTo(const LandingCase& c, std::ostream* os)
{
    *os << c.name;
}

const LandingCase kLandings[] = {
    {"cylinder on a plane from 0.5 m", true, 0, 0.5f, 0.0f},
    {"cylinder on a plane from 4.6 m", true, 0, 4.6f, 0.0f},
    {"cylinder on a plane from 1 m elastic", true, 0, 1.0f, 1.0f},
    {"cylinder on a box from 4.6 m", true, 1, 4.6f, 0.0f},
    {"cylinder on a cylinder from 0.5 m", true, 2, 0.5f, 0.0f},
    {"cylinder on a cylinder from 4.6 m", true, 2, 4.6f, 0.0f},
    {"box on a cylinder from 4.6 m", false, 2, 4.6f, 0.0f},
    {"box on a plane from 1 m elastic", false, 0, 1.0f, 1.0f},
    {"tall cylinder on a plane from 5.5 m elastic", true, 0, 5.5f, 1.0f, 0.4f, 1.0f},
    {"tall cylinder on a plane from 5.5 m", true, 0, 5.5f, 0.0f, 0.4f, 1.0f},
};

}  // namespace

class LandingFlat : public ::testing::TestWithParam<LandingCase> {};

// A frictionless body let go level above a level support lands flat on it and gains no turn from
// the landing: over 5 s it turns by less than 0.1 degree about any axis, and a dead one ends at
// rest.
TEST_P(LandingFlat, GainsNoTurn)
{
    const LandingCase& c = GetParam();
    World world(kDown);
    float top = 0.0f;
    if (c.support == 0) {
        world.Plane(Point(0, 0, 0), Point(0, 0, 0), 0.0f, c.stiffness);
    } else if (c.support == 1) {
        world.Block("support", true, Point(0.0f, -0.5f, 0.0f), Point(2.0f, 1.0f, 2.0f), 0.0f, c.stiffness);
    } else {
        world.Cylinder("support", true, Point(0.0f, -0.1f, 0.0f), 0.6f, 0.2f, 0.0f, c.stiffness);
    }
    CSolid* body = c.cylinder ? world.Cylinder("body", false, Point(0.0f, top + c.height + 0.5f * c.length, 0.0f),
                                               c.radius, c.length, 0.0f, c.stiffness)
                              : world.Block("body", false, Point(0.0f, top + c.height + 0.3f, 0.0f),
                                            Point(0.6f, 0.6f, 0.6f), 0.0f, c.stiffness);
    world.Start();
    double widest = 0.0;
    int widestAt = 0;
    for (int t = 20; t <= 5000; t += 20) {
        world.Scene().Simulate(t);
        const PhysQuat q = body->GetBody()->GetOrientation();
        const double angle = 2.0 * std::acos(std::min(std::fabs(q.w), 1.0)) * 180.0 / std::numbers::pi;
        if (angle > widest) {
            widest = angle;
            widestAt = t;
        }
    }
    EXPECT_LT(widest, 0.1) << "at " << widestAt << " ms";
    if (c.stiffness == 0.0f) {
        EXPECT_EQ(body->GetBody()->GetAngularVelocity(), (PhysVec3{0.0, 0.0, 0.0}));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LandingFlat, ::testing::ValuesIn(kLandings), case_name<LandingCase>);
