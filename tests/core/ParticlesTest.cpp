/*
 * Checks, with GoogleTest, how a particle system's settings reach its emitter and how the emitter
 * spawns, moves, ages and removes particles as Update is called with times in milliseconds. Most
 * tests set up a system through its setters, take its emitter through a Rig and call Update at
 * chosen times. The first Update spawns nothing, so births start with the second. The scene and
 * solid tests cover the particle budget the systems of a scene share, and the orders in which
 * system, solid, scene and emitter may be destroyed. ScriptedGeom feeds fixed surface points, and
 * random_seed fixes the random draws wherever exact values are compared.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/geoms/Geom.h"
#include "core/particles/ParticleEmitter.h"
#include "core/particles/ParticleSystem.h"
#include "core/Scene.h"
#include "core/solids/Solid.h"
#include "math/Random.h"

namespace {

// A geometry that hands out the surface points it is given, the last one again when they run out.
class ScriptedGeom : public CGeom {
public:
    // The tests below use only the surface points, so the bounds are left at their defaults.
    BoundingSphere GetBoundingSphere() override { return BoundingSphere(); }
    BoundingBox GetBoundingBox() override { return BoundingBox(); }
    // The index is clamped to the last entry, so once the script is used up every later call
    // repeats that entry. With three entries, calls 0, 1 and 2 give entries 0, 1 and 2, and call 3
    // gives entry 2 again.
    void GetRandomSurfacePoint(Point& point, Point& normal) override
    {
        const auto& e = m_points[std::min(m_calls, m_points.size() - 1)];
        ++m_calls;
        point = e.first;
        normal = e.second;
    }

    // Pairs of (surface point, normal) in the order they are handed out. A test may replace them
    // and reset m_calls between updates.
    std::vector<std::pair<Point, Point>> m_points;
    // Counts every surface point asked for, including calls past the end of the script, so tests
    // can check how many draws an emitter made.
    std::size_t m_calls = 0;
};

// A system the test holds, with its emitter taken the way the particle renderer takes it.
struct Rig {
    // The optional setup runs before the emitter is taken, so the emitter is built from the
    // settings it makes. The system here belongs to no solid or scene.
    explicit Rig(std::function<void(CParticleSystem&)> setup = {})
    {
        if (setup)
            setup(system);
        // Ownership passes to the Rig. The tests dereference the result without checking it.
        emitter = system.TakeEmitter();
    }
    // Declared before emitter, so it is destroyed after it: members go in reverse order of
    // declaration, and the emitter is released while its system still exists.
    CParticleSystem system{"sparks"};
    std::unique_ptr<CParticleEmitter> emitter;
};

// Particles born at each update of a run of frames dt apart, starting at time 0.
std::vector<int> BirthsPerFrame(CParticleEmitter& e, int dt, int frames)
{
    // births[i] is the change in count across the update at time i*dt, so births[0] belongs to the
    // first update. This equals the births only while no particle dies within the run, which holds
    // with the default 1500 ms life for these short runs.
    std::vector<int> births;
    for (int i = 0; i < frames; ++i) {
        int before = e.GetParticleCount();
        e.Update(i * dt);
        births.push_back(e.GetParticleCount() - before);
    }
    return births;
}

// Compares one component at a time so a failure names the axis. A tolerance of 0 asks for exact
// equality.
void ExpectNear(const Point& a, const Point& b, float tol, const std::string& what = "")
{
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

} // namespace

// A fresh system reads its attributes back as text. Floats show six decimals, colours show three
// channels without alpha, integers show no decimals, and the state reads 1 while running. Names
// with no value, such as id and nonsense, read as an empty string.
TEST(ParticleSystem, DefaultsAsText)
{
    CParticleSystem s("smoke");
    EXPECT_EQ(s.GetKind(), KIND_PARTICLE_SYSTEM);
    EXPECT_STREQ(s.GetName(), "smoke");
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {
        {"emission", "150"},
        {"emissionVariation", "0"},
        {"emitterShape", "point"},
        {"endColor", "1.000000 1.000000 1.000000"},
        {"endColorVariation", "0.000000 0.000000 0.000000"},
        {"endOpacity", "0.000000"},
        {"endOpacityVariation", "0.000000"},
        {"endSize", "0.020000"},
        {"endSizeVariation", "0.000000"},
        {"initialColor", "1.000000 1.000000 1.000000"},
        {"initialColorVariation", "0.000000 0.000000 0.000000"},
        {"initialOpacity", "1.000000"},
        {"initialOpacityVariation", "0.000000"},
        {"initialSize", "0.100000"},
        {"initialSizeVariation", "0.000000"},
        {"lifeSpan", "1500"},
        {"lifeSpanVariation", "0"},
        {"maximumNumber", "500"},
        {"particleRendering", "billboard"},
        {"particleBlending", "additiv"},
        {"pitchVariation", "20.000000"},
        {"position", "0.000000 0.000000 0.000000"},
        {"rotation", "0.000000 0.000000 0.000000"},
        {"scale", "1.000000 1.000000 1.000000"},
        {"speed", "0.001500"},
        {"speedVariation", "0.000000"},
        {"state", "1"},
        {"particleTexture", ""},
        {"weight", "0.000000"},
        {"weightVariation", "0.000000"},
        {"yawVariation", "20.000000"},
        {"id", ""},
        {"nonsense", ""},
    };
    // The attribute name is streamed into the failure message, so a failing case names itself.
    for (const Case& c : cases)
        EXPECT_EQ(s.GetAttribute(c.name), c.text) << c.name;
    // With an empty texture name the test expects no image.
    EXPECT_EQ(s.GetTextureImage(), nullptr);
}

TEST(ParticleSystem, SettersReadBackAsText)
{
    CParticleSystem s;
    // Setters store values as given, without clamping: a negative emission variation reads back as
    // -3.
    s.SetEmission(40);
    s.SetEmissionVariation(-3);
    s.SetEmitterShape("disc");
    s.SetEndColor(Color(0.5f, 0.25f, 0.0f, 1.0f));
    s.SetInitialColorVariation(Color(0.1f, 0.2f, 0.3f, 1.0f));
    s.SetEndOpacity(0.5f);
    s.SetLifeSpan(800);
    s.SetMaximumNumber(12);
    s.SetParticleRendering("line");
    s.SetParticleBlending("transparent");
    s.SetPosition(Point(1, 2, 3));
    s.SetScale(Point(2, 2, 2));
    s.SetSpeed(0.25f);
    s.SetParticleTexture("img/spark.jpg");
    s.SetWeight(2.5f);
    s.SetYawVariation(5);
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {
        {"emission", "40"},
        {"emissionVariation", "-3"},
        {"emitterShape", "disc"},
        {"endColor", "0.500000 0.250000 0.000000"},
        {"initialColorVariation", "0.100000 0.200000 0.300000"},
        {"endOpacity", "0.500000"},
        {"lifeSpan", "800"},
        {"maximumNumber", "12"},
        {"particleRendering", "line"},
        {"particleBlending", "transparent"},
        {"position", "1.000000 2.000000 3.000000"},
        {"scale", "2.000000 2.000000 2.000000"},
        {"speed", "0.250000"},
        {"particleTexture", "img/spark.jpg"},
        {"weight", "2.500000"},
        {"yawVariation", "5.000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.GetAttribute(c.name), c.text) << c.name;

    // The reader passes the negated "state" flag: 1 stops the system, and any stop reads "0".
    s.SetState(1);
    // SetState(7) is also a stop, because only 0 means running.
    EXPECT_EQ(s.GetAttribute("state"), "0");
    s.SetState(7);
    EXPECT_EQ(s.GetAttribute("state"), "0");
    s.SetState(0);
    EXPECT_EQ(s.GetAttribute("state"), "1");
    // A null texture name reads back as empty text.
    s.SetParticleTexture(nullptr);
    EXPECT_EQ(s.GetAttribute("particleTexture"), "");
}

// The keyword maps match exactly and are case-sensitive. Sphere, PLANE, cone and the empty string
// fall back to shape 0. Unknown renderings fall back to 2, the billboard code. Only the exact
// keyword transparent gives transparent blending. line and linear, and plane and planar, are
// synonyms.
TEST(ParticleSystem, KeywordMaps)
{
    struct Shape {
        const char* keyword;
        int code;
    } shapes[] = {
        {"point", 0}, {"cylinder", 1}, {"line", 2}, {"linear", 2}, {"plane", 3}, {"planar", 3},
        {"sphere", 4}, {"circle", 5}, {"disc", 6}, {"geometry", 7}, {"surface", 8},
        {"Sphere", 0}, {"PLANE", 0}, {"", 0}, {"cone", 0},
    };
    for (const Shape& c : shapes)
        EXPECT_EQ(CParticleSystem::ShapeCode(c.keyword), c.code) << c.keyword;

    struct Rendering {
        const char* keyword;
        int code;
    } renderings[] = {{"point", 0}, {"line", 1}, {"billboard", 2}, {"Point", 2}, {"", 2}, {"sprite", 2}};
    for (const Rendering& c : renderings)
        EXPECT_EQ(CParticleSystem::RenderingCode(c.keyword), c.code) << c.keyword;

    struct Blending {
        const char* keyword;
        bool transparent;
    } blendings[] = {{"transparent", true}, {"additiv", false}, {"Transparent", false}, {"", false}};
    for (const Blending& c : blendings)
        EXPECT_EQ(CParticleSystem::IsTransparentBlending(c.keyword), c.transparent) << c.keyword;
}

// Settings reach the emitter in two ways. The pool size, the placement, the shape and the
// rendering and blending are read once, when the emitter is made. The emission and the stopped
// state, among the rest, are copied again by each ConfigureEmitter call. Before the emitter exists
// there is nothing to configure or peek at, so both calls return null.
TEST(ParticleSystem, EmitterTakesCreationSettingsOnceAndConfigurationEveryTime)
{
    CParticleSystem s;
    EXPECT_EQ(s.ConfigureEmitter(), nullptr);
    EXPECT_EQ(s.PeekEmitter(), nullptr);

    s.SetMaximumNumber(40);
    s.SetPosition(Point(1, 0, 0));
    s.SetRotation(Point(0, 0, 90));
    s.SetEmitterShape("sphere");
    s.SetParticleRendering("point");
    s.SetParticleBlending("transparent");
    s.SetInitialColor(Color(1, 0, 0, 1));
    s.SetInitialOpacity(0.75f);
    s.SetInitialOpacityVariation(0.125f);
    s.SetEndColor(Color(0, 0, 1, 1));
    s.SetEndOpacity(0.25f);
    s.SetEndOpacityVariation(0.5f);
    s.SetSpeed(0.5f);
    s.SetSpeedVariation(0.1f);
    s.SetLifeSpan(900);
    s.SetLifeSpanVariation(90);
    s.SetEmission(77);
    s.SetEmissionVariation(7);
    s.SetScale(Point(3, 4, 5));
    s.SetWeight(2);
    s.SetWeightVariation(1);
    s.SetYawVariation(11);
    s.SetPitchVariation(12);
    s.SetInitialSize(0.3f);
    s.SetInitialSizeVariation(0.03f);
    s.SetEndSize(0.6f);
    s.SetEndSizeVariation(0.06f);

    // GetEmitter makes the emitter on its first call and returns the same one after that. Unlike
    // TakeEmitter, it leaves the emitter with the system.
    CParticleEmitter* e = s.GetEmitter();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(s.GetEmitter(), e);
    EXPECT_EQ(e->GetSystem(), &s);
    EXPECT_EQ(e->GetMaximumNumber(), 40);
    EXPECT_EQ(e->GetShapeCode(), PARTICLE_SHAPE_SPHERE);
    EXPECT_EQ(e->GetRenderingCode(), PARTICLE_RENDER_POINTS);
    // Point rendering and transparent blending come through the keyword maps tested above.
    EXPECT_TRUE(e->IsTransparent());
    ExpectNear(e->GetPosition(), Point(1, 0, 0), 0);
    ExpectNear(e->GetRotation(), Point(0, 0, 90), 0);
    // The placement moves by the position and turns about z: local x points along world y.
    Point x;
    e->GetPlacement().TransformVector(Point(1, 0, 0), x);
    ExpectNear(x, Point(0, 1, 0), 1e-6f);
    // Element 12 of the placement matrix holds the x translation, here the position's x of 1.
    EXPECT_NEAR(e->GetPlacement()[12], 1.0f, 1e-6f);

    EXPECT_FLOAT_EQ(e->GetInitialColor().red, 1);
    // Opacity travels as the colour's alpha. The initial opacity of 0.75 becomes the initial
    // colour's alpha, and each opacity variation becomes the alpha of the matching colour
    // variation.
    EXPECT_FLOAT_EQ(e->GetInitialColor().alpha, 0.75f);
    EXPECT_FLOAT_EQ(e->GetInitialColorVariation().alpha, 0.125f);
    EXPECT_FLOAT_EQ(e->GetEndColor().blue, 1);
    EXPECT_FLOAT_EQ(e->GetEndColor().alpha, 0.25f);
    EXPECT_FLOAT_EQ(e->GetEndColorVariation().alpha, 0.5f);
    EXPECT_FLOAT_EQ(e->GetSpeed(), 0.5f);
    EXPECT_FLOAT_EQ(e->GetSpeedVariation(), 0.1f);
    EXPECT_EQ(e->GetLifeSpan(), 900);
    EXPECT_EQ(e->GetLifeSpanVariation(), 90);
    EXPECT_EQ(e->GetEmission(), 77);
    EXPECT_EQ(e->GetEmissionVariation(), 7);
    ExpectNear(e->GetScale(), Point(3, 4, 5), 0);
    EXPECT_FLOAT_EQ(e->GetWeight(), 2);
    EXPECT_FLOAT_EQ(e->GetWeightVariation(), 1);
    EXPECT_FLOAT_EQ(e->GetYawVariation(), 11);
    EXPECT_FLOAT_EQ(e->GetPitchVariation(), 12);
    EXPECT_FLOAT_EQ(e->GetInitialSize(), 0.3f);
    EXPECT_FLOAT_EQ(e->GetInitialSizeVariation(), 0.03f);
    EXPECT_FLOAT_EQ(e->GetEndSize(), 0.6f);
    EXPECT_FLOAT_EQ(e->GetEndSizeVariation(), 0.06f);
    EXPECT_FALSE(e->IsStopped());

    // Later changes: the pool, the frame, the shape and the looks stay; the rest follows.
    s.SetMaximumNumber(1000);
    s.SetEmitterShape("line");
    s.SetParticleRendering("line");
    s.SetPosition(Point(9, 9, 9));
    s.SetEmission(5);
    s.SetState(1);
    // ConfigureEmitter hands back the existing emitter; it does not make a new one.
    EXPECT_EQ(s.ConfigureEmitter(), e);
    // The pool stays at 40 although the system now asks for 1000, because the pool is sized once.
    EXPECT_EQ(e->GetMaximumNumber(), 40);
    EXPECT_EQ(e->GetShapeCode(), PARTICLE_SHAPE_SPHERE);
    EXPECT_EQ(e->GetRenderingCode(), PARTICLE_RENDER_POINTS);
    // The placement's x stays 1, not 9: the new position is not picked up once the emitter exists.
    EXPECT_NEAR(e->GetPlacement()[12], 1.0f, 1e-6f);
    EXPECT_EQ(e->GetEmission(), 5);
    // The stop set by SetState(1) reaches the emitter through ConfigureEmitter; setting state 0
    // and configuring again restarts it.
    EXPECT_TRUE(e->IsStopped());
    s.SetState(0);
    s.ConfigureEmitter();
    EXPECT_FALSE(e->IsStopped());
}

// A scene's particle systems share one limit on their pools (CSceneLimits::kParticles, while the
// system's own cap bounds one pool): each pool is charged when its emitter is made and given back
// when the emitter goes, which may be after its system. A system the scene cannot afford makes no
// emitter, and the scene keeps the refusal, naming the system and the limit.
TEST(ParticleSystem, AScenesSystemsShareOneLimitOnTheirPools)
{
    CScene scene;
    scene.Initialize();
    auto owner = std::make_unique<CSolid>("s", &scene);
    CSolid* solid = owner.get();
    scene.AddSolid(std::move(owner));
    std::vector<CParticleSystem*> systems;
    for (int i = 0; i < 4; ++i) {
        auto system = std::make_unique<CParticleSystem>(("p" + std::to_string(i)).c_str());
        // Three systems ask for 90000 and the last for 1000000, against a scene limit of 200000.
        // The first two fit, using 180000. The third asks for more than the 20000 left and is
        // refused, and the fourth is refused too.
        system->SetMaximumNumber(i == 3 ? 1000000 : 90000);
        systems.push_back(system.get());
        solid->AddParticleSystem(std::move(system));
    }
    std::vector<std::unique_ptr<CParticleEmitter>> emitters;
    for (CParticleSystem* system : systems)
        emitters.push_back(system->TakeEmitter());
    EXPECT_NE(emitters[0], nullptr);
    EXPECT_NE(emitters[1], nullptr);
    EXPECT_EQ(emitters[2], nullptr);
    EXPECT_EQ(emitters[3], nullptr);
    EXPECT_EQ(systems[2]->GetEmitter(), nullptr); // not asked for again
    EXPECT_EQ(scene.GetLimits().GetParticlesUsed(), 180000);
    // The message describes only the first refusal and counts the rest. The empty result at the
    // end of the test shows that TakeLimitRefusal clears what it returns.
    EXPECT_EQ(scene.TakeLimitRefusal(), "the particle system \"p2\" asks for 90000 particles, more than the 20000 "
                                        "left of the 200000 a scene may hold (and 1 more was refused)");
    // The pool of a system that goes lives on while its particles die out.
    std::unique_ptr<CParticleSystem> gone = solid->RemoveParticleSystem(systems[0]);
    // Destroying the system gives back none of its 90000, because the emitter still holds the
    // pool.
    gone.reset();
    EXPECT_EQ(scene.GetLimits().GetParticlesUsed(), 180000);
    // Releasing the emitter gives back its 90000, leaving 90000 in use.
    emitters[0].reset();
    EXPECT_EQ(scene.GetLimits().GetParticlesUsed(), 90000);
    auto later = std::make_unique<CParticleSystem>("later");
    later->SetMaximumNumber(100000);
    CParticleSystem* added = later.get();
    solid->AddParticleSystem(std::move(later));
    // 100000 fits in the 110000 now left, so this emitter is made and nothing is refused. The
    // returned pointer is a temporary, so the emitter goes again at the end of the statement.
    EXPECT_NE(added->TakeEmitter(), nullptr);
    EXPECT_EQ(scene.TakeLimitRefusal(), "");
}

// Each update earns emission × dt / 1000 particles, and the fraction left over carries to the next
// update. At 150 per second and 15 ms, each update earns 2.25. The first three updates give 2 each
// while the carry grows to 0.25, 0.5 and 0.75, and the fourth reaches 3.0 and gives 3. At 10 per
// second and 20 ms, each update earns 0.2, so one particle is born every fifth update. Zero or
// negative emission gives nothing.
TEST(ParticleEmitter, EmissionPerFrameCarriesTheFraction)
{
    struct Case {
        int emission, dt;
        std::vector<int> births;
    } cases[] = {
        {150, 20, {0, 3, 3, 3, 3, 3, 3}},
        {150, 15, {0, 2, 2, 2, 3, 2, 2, 2, 3}},
        {10, 20, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {0, 20, {0, 0, 0}},
        {-100, 20, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        // A fresh Rig for each case, so the carried fraction and the clock start over.
        Rig rig([&](CParticleSystem& s) { s.SetEmission(c.emission); });
        EXPECT_EQ(BirthsPerFrame(*rig.emitter, c.dt, int(c.births.size())), c.births)
            << c.emission << " per second, " << c.dt << " ms";
    }
}

// Each case runs 3 s in 20 ms steps, long enough for births and deaths to balance under the
// default 1500 ms life. At 150 per second × 1.5 s that is about 225 particles, hence 220 to 231.
// At 1000 per second the pool of 500 is the bound, and a zero or negative maximum allows no
// particle.
TEST(ParticleEmitter, PoolLimitsTheLivingParticles)
{
    struct Case {
        int emission, maximum, low, high;
    } cases[] = {
        {150, 500, 220, 231}, // 1.5 s of life at 150 per second
        {1000, 500, 500, 500},
        {1000, 0, 0, 0},
        {1000, -7, 0, 0},
    };
    for (const Case& c : cases) {
        Rig rig([&](CParticleSystem& s) {
            s.SetEmission(c.emission);
            s.SetMaximumNumber(c.maximum);
        });
        for (int t = 0; t <= 3000; t += 20)
            EXPECT_TRUE(rig.emitter->Update(t));
        EXPECT_GE(rig.emitter->GetParticleCount(), c.low) << c.emission << "/" << c.maximum;
        EXPECT_LE(rig.emitter->GetParticleCount(), c.high) << c.emission << "/" << c.maximum;
        // Whatever the case, the count never goes past the pool, with a negative maximum counted
        // as 0.
        EXPECT_LE(rig.emitter->GetParticleCount(), std::max(c.maximum, 0));
    }
}

TEST(ParticleEmitter, HostileCountsAreCapped)
{
    // A pool as large as a scene may ask for is limited; the update still terminates quickly.
    Rig rig([](CParticleSystem& s) {
        s.SetMaximumNumber(INT_MAX);
        s.SetEmission(INT_MAX);
        s.SetEmissionVariation(INT_MAX);
        s.SetLifeSpan(INT_MAX);
        s.SetLifeSpanVariation(INT_MAX);
    });
    CParticleEmitter& e = *rig.emitter;
    // A requested maximum of INT_MAX is cut down to PoolLimit when the emitter is made.
    EXPECT_EQ(e.GetMaximumNumber(), CParticleEmitter::PoolLimit);
    // The first update spawns nothing. The second is a 100000 ms step at INT_MAX emission, and the
    // pool limit must still bound it.
    e.Update(INT_MAX - 100000);
    e.Update(INT_MAX);
    EXPECT_LE(e.GetParticleCount(), CParticleEmitter::PoolLimit);
    // A time earlier than the last one must not push the count past the pool either.
    e.Update(INT_MIN); // the clock wrapped
    EXPECT_LE(e.GetParticleCount(), CParticleEmitter::PoolLimit);
}

TEST(ParticleEmitter, FirstUpdateSpawnsNothing)
{
    Rig rig([](CParticleSystem& s) { s.SetEmission(100000); });
    // Even 5000 ms at 100000 per second gives no particle on the first Update.
    EXPECT_TRUE(rig.emitter->Update(5000));
    EXPECT_EQ(rig.emitter->GetParticleCount(), 0);
}

// Size runs in a straight line from the initial size to the end size over the life. An end size of
// -0.1 reaches 0 half way and the particle dies there. An end size of 0.1 lets it live the full
// 1000 ms.
TEST(ParticleEmitter, ParticleDiesWhenItsSizeTurnsNegative)
{
    struct Case {
        float endSize;
        int lastAliveAt; // the last update after which the particle is still listed
    } cases[] = {{-0.1f, 501}, {0.1f, 1001}};
    for (const Case& c : cases) {
        Rig rig([&](CParticleSystem& s) {
            s.SetEmission(1000);
            s.SetLifeSpan(1000);
            s.SetInitialSize(0.1f);
            s.SetEndSize(c.endSize);
        });
        CParticleEmitter& e = *rig.emitter;
        e.Update(0);
        // At 1000 per second, the 1 ms step from 0 to 1 gives exactly one birth.
        e.Update(1); // one particle, born at 1
        ASSERT_EQ(e.GetParticleCount(), 1);
        // Stopping ends the births, so the count falls from 1 to 0 only when this particle is
        // removed.
        e.SetStopped(true);
        int t = 2;
        // The loop ends after the update at some time T empties the list, leaving t at T+1, so t -
        // 2 is T-1. The particle is therefore removed by the update at 502 with an end size of
        // -0.1, and by the update at 1002 with 0.1.
        for (; t <= 1100 && e.GetParticleCount() == 1; ++t)
            e.Update(t);
        EXPECT_EQ(t - 2, c.lastAliveAt) << c.endSize;
    }
    // Half way the size is 0: the particle no longer counts as alive.
    Particle p;
    p.Start(0);
    p.SetSizes(0.1f, -0.1f);
    p.SetLifeSpan(1000);
    // At age 499 the size is 0.1 - 0.2 × 0.499 = 0.0002, still above zero.
    EXPECT_TRUE(p.Advance(499, 499));
    EXPECT_TRUE(p.IsAlive());
    // At age 500 the size is exactly 0. This step still returns true while IsAlive turns false,
    // and the next Advance returns false.
    EXPECT_TRUE(p.Advance(500, 1));
    EXPECT_FLOAT_EQ(p.m_size, 0.0f);
    EXPECT_FALSE(p.IsAlive());
    EXPECT_FALSE(p.Advance(501, 1));
}

TEST(ParticleEmitter, ColourAndSizeFollowTheLife)
{
    Particle p;
    // A default particle is white and sits at the origin.
    EXPECT_FLOAT_EQ(p.m_color.red, 1.0f);
    ExpectNear(p.m_position, Point(), 0);
    p.Start(100);
    p.SetPosition(Point(1, 2, 3));
    p.SetVelocity(Point(0.01f, 0, 0));
    p.SetColors(Color(1, 0, 0, 1), Color(0, 0, 1, 0));
    p.SetSizes(0.2f, 0.0f);
    p.SetLifeSpan(400);
    // Age 100 of 400 is a quarter of the life. Red falls from 1 toward 0 to reach 0.75, blue rises
    // to 0.25, alpha goes from 1 to 0.75, and size from 0.2 to 0.15. The position moves 0.01 per
    // ms × 100 ms, taking x from 1 to 2.
    EXPECT_TRUE(p.Advance(200, 100)); // a quarter of the life
    // The previous position and colour keep their values from before this step.
    ExpectNear(p.m_previousPosition, Point(1, 2, 3), 0);
    ExpectNear(p.m_position, Point(2, 2, 3), 1e-5f);
    EXPECT_FLOAT_EQ(p.m_previousColor.red, 1.0f);
    EXPECT_FLOAT_EQ(p.m_color.red, 0.75f);
    EXPECT_FLOAT_EQ(p.m_color.blue, 0.25f);
    EXPECT_FLOAT_EQ(p.m_color.alpha, 0.75f);
    EXPECT_FLOAT_EQ(p.m_size, 0.15f);
    EXPECT_TRUE(p.Advance(300, 100));
    EXPECT_FLOAT_EQ(p.m_previousColor.red, 0.75f);
    EXPECT_FLOAT_EQ(p.m_color.alpha, 0.5f);
    EXPECT_FLOAT_EQ(p.m_size, 0.1f);
    // 199 ms more takes x to 4.99 at age 399.
    EXPECT_TRUE(p.Advance(499, 199));
    // At age 400, equal to the life span, the position stays at 4.99.
    EXPECT_FALSE(p.Advance(500, 1)); // the life span is over
    ExpectNear(p.m_position, Point(4.99f, 2, 3), 1e-4f);

    // Through the emitter: the system's opacities become the colours' alpha; nothing is clamped.
    Rig rig([](CParticleSystem& s) {
        s.SetEmission(1000);
        s.SetInitialColor(Color(2, 0.5f, 0, 1));
        s.SetInitialOpacity(0.8f);
        s.SetEndOpacity(0.2f);
        s.SetInitialSize(0.4f);
        s.SetEndSize(0.2f);
        s.SetLifeSpan(1000);
    });
    // The particle is born at 1 with a life of 1000, so the update at 501 is half way. Red goes
    // from 2 to the default white end's 1, giving 1.5. Alpha goes from 0.8 to 0.2, giving 0.5.
    // Size goes from 0.4 to 0.2, giving 0.3.
    rig.emitter->Update(0);
    rig.emitter->Update(1);
    rig.emitter->SetStopped(true);
    rig.emitter->Update(501);
    const Particle* q = rig.emitter->GetParticle(0);
    ASSERT_NE(q, nullptr);
    // GetParticle returns null for indices outside 0 to count - 1.
    EXPECT_EQ(rig.emitter->GetParticle(1), nullptr);
    EXPECT_EQ(rig.emitter->GetParticle(-1), nullptr);
    EXPECT_FLOAT_EQ(q->m_initialColor.red, 2.0f);
    EXPECT_FLOAT_EQ(q->m_initialColor.alpha, 0.8f);
    EXPECT_FLOAT_EQ(q->m_endColor.alpha, 0.2f);
    EXPECT_FLOAT_EQ(q->m_color.red, 1.5f);
    EXPECT_FLOAT_EQ(q->m_color.alpha, 0.5f);
    EXPECT_FLOAT_EQ(q->m_size, 0.3f);
}

// With no yaw or pitch variation, every particle leaves the position along the placement's z axis
// at the system speed.
TEST(ParticleEmitter, PointEmitterSendsParticlesAlongItsZAxis)
{
    struct Case {
        Point rotation;
        Point axis;
    } cases[] = {
        {Point(0, 0, 0), Point(0, 0, 1)},
        {Point(0, 90, 0), Point(1, 0, 0)},  // RotateY(+90) takes z to x
        {Point(90, 0, 0), Point(0, 1, 0)},  // RotateX turns the other way: z to y
    };
    for (const Case& c : cases) {
        Rig rig([&](CParticleSystem& s) {
            s.SetEmission(1000);
            s.SetYawVariation(0);
            s.SetPitchVariation(0);
            s.SetSpeed(0.002f);
            s.SetPosition(Point(1, 2, 3));
            s.SetRotation(c.rotation);
        });
        rig.emitter->Update(0);
        rig.emitter->Update(10);
        // 10 ms at 1000 per second gives 10 births. None is moved in the update that spawns it, so
        // all 10 sit exactly at the position.
        ASSERT_EQ(rig.emitter->GetParticleCount(), 10);
        for (int i = 0; i < 10; ++i) {
            const Particle* p = rig.emitter->GetParticle(i);
            ExpectNear(p->m_position, Point(1, 2, 3), 1e-6f);
            Point v = c.axis;
            v *= 0.002f;
            ExpectNear(p->m_velocity, v, 1e-6f);
        }
        rig.emitter->Update(20);
        Point moved = c.axis;
        // One more 10 ms update moves particle 0 by 0.002 × 10 = 0.02 along the axis.
        moved *= 0.002f * 10;
        moved += Point(1, 2, 3);
        ExpectNear(rig.emitter->GetParticle(0)->m_position, moved, 1e-5f);
    }
}

// The scale of (2, 3, 4) sets each shape's half-extents. With speed 1 and no angle variation, each
// shape's particles are checked against where they may start and which way they may move.
TEST(ParticleEmitter, ShapesPlaceParticlesWhereTheyBelong)
{
    const Point scale(2, 3, 4);
    // True when the x and y of p lie on the ellipse x²/4 + y²/9 = 1.
    auto onEllipse = [&](const Point& p) {
        return std::fabs(p.x * p.x / 4 + p.y * p.y / 9 - 1) < 1e-4f;
    };
    auto alongZ = [](const Point& v) { return std::fabs(v.x) < 1e-6f && std::fabs(v.y) < 1e-6f && v.z > 0; };
    // True when v has length 1 and points the same way as the normalized difference SetDifference
    // forms from the centre c and the point p.
    auto radialFrom = [](const Point& p, const Point& c, const Point& v) {
        Point d;
        d.SetDifference(c, p);
        d.Normalize();
        Point u = v;
        u.Normalize();
        return d.Distance(u) < 1e-4f && std::fabs(v.Length() - 1.0f) < 1e-5f;
    };
    struct Case {
        const char* shape;
        std::function<bool(const Point& p, const Point& v)> fits;
    } cases[] = {
        {"point", [&](const Point& p, const Point& v) { return p.Length() == 0 && alongZ(v); }},
        {"cylinder",
         [&](const Point& p, const Point& v) {
             // The side of the cylinder: on the ellipse in x and y, within ±4 in z, and moving
             // radially from the axis point at the same height.
             return onEllipse(p) && std::fabs(p.z) <= 4 && radialFrom(p, Point(0, 0, p.z), v);
         }},
        {"line",
         [&](const Point& p, const Point& v) { return std::fabs(p.x) <= 2 && p.y == 0 && p.z == 0 && alongZ(v); }},
        {"plane",
         [&](const Point& p, const Point& v) {
             return std::fabs(p.x) <= 2 && std::fabs(p.y) <= 3 && p.z == 0 && alongZ(v);
         }},
        {"sphere",
         [&](const Point& p, const Point& v) {
             return std::fabs(p.x * p.x / 4 + p.y * p.y / 9 + p.z * p.z / 16 - 1) < 1e-4f &&
                    radialFrom(p, Point(), v);
         }},
        {"circle", [&](const Point& p, const Point& v) { return onEllipse(p) && p.z == 0 && alongZ(v); }},
        {"disc",
         [&](const Point& p, const Point& v) {
             return p.x * p.x / 4 + p.y * p.y / 9 <= 1 + 1e-5f && p.z == 0 && alongZ(v);
         }},
    };
    // A fixed seed makes the random draws, and so this test, repeatable.
    random_seed(11);
    for (const Case& c : cases) {
        Rig rig([&](CParticleSystem& s) {
            s.SetEmitterShape(c.shape);
            s.SetScale(scale);
            s.SetEmission(1000);
            s.SetYawVariation(0);
            s.SetPitchVariation(0);
            s.SetSpeed(1.0f);
        });
        rig.emitter->Update(0);
        rig.emitter->Update(200);
        // 200 ms at 1000 per second gives 200 particles, all born in this one update, so their
        // positions are their start points.
        ASSERT_EQ(rig.emitter->GetParticleCount(), 200) << c.shape;
        float minRadius = 1e9f, maxZ = -1e9f;
        for (int i = 0; i < 200; ++i) {
            const Particle* p = rig.emitter->GetParticle(i);
            EXPECT_TRUE(c.fits(p->m_position, p->m_velocity))
                << c.shape << " at " << p->m_position.ToString() << " moving " << p->m_velocity.ToString();
            // This radius is in the ellipse's own units: 1 on the rim and 0 at the centre.
            minRadius = std::min(minRadius, std::hypot(p->m_position.x / 2, p->m_position.y / 3));
            maxZ = std::max(maxZ, p->m_position.z);
        }
        // The shapes are filled, not collapsed: the disc reaches near its centre, the cylinder
        // and the sphere spread along z.
        if (std::string(c.shape) == "disc") {
            EXPECT_LT(minRadius, 0.2f);
        }
        if (std::string(c.shape) == "cylinder" || std::string(c.shape) == "sphere") {
            EXPECT_GT(maxZ, 2.0f) << c.shape;
        }
    }
}

// Each particle takes the scripted surface point as its position and the normal, times speed 1, as
// its velocity.
TEST(ParticleEmitter, GeometryShapeEmitsFromTheSurfaceAlongTheNormal)
{
    CScene scene;
    CSolid solid("holder", &scene);
    auto geom = std::make_unique<ScriptedGeom>();
    ScriptedGeom* g = geom.get();
    // A single scripted entry, so every draw returns the same point and normal.
    g->m_points = {{Point(5, 0, 0), Point(0, 1, 0)}};
    solid.SetGeometry(std::move(geom));
    auto owned = std::make_unique<CParticleSystem>("ps");
    CParticleSystem* s = owned.get();
    s->SetEmitterShape("geometry");
    s->SetEmission(1000);
    s->SetSpeed(1.0f);
    s->SetPosition(Point(1, 2, 3));
    s->SetRotation(Point(0, 0, 90));
    solid.AddParticleSystem(std::move(owned));
    std::unique_ptr<CParticleEmitter> e = s->TakeEmitter();

    e->Update(0);
    e->Update(2); // placed with the rotation still in the frame, which the spawn clears
    ExpectNear(e->GetRotation(), Point(), 0);
    e->Update(4); // the previous frame still has it
    int before = e->GetParticleCount();
    // 2 ms at 1000 per second gives 2 births.
    e->Update(6);
    ASSERT_EQ(e->GetParticleCount(), before + 2);
    // From now on the frame is the owner's moved by the position: the particles sit on the
    // geometry's surface and leave along its normal.
    for (int i = before; i < e->GetParticleCount(); ++i) {
        const Particle* p = e->GetParticle(i);
        ExpectNear(p->m_position, Point(5, 0, 0), 1e-5f, "geometry position");
        ExpectNear(p->m_velocity, Point(0, 1, 0), 1e-5f, "geometry direction");
    }
}

// The surface shape draws surface points until one has a normal facing the emitter's z axis. After
// a bounded number of failed draws it emits from the last point anyway.
TEST(ParticleEmitter, SurfaceShapeSearchesForAFacingNormalWithinABound)
{
    CScene scene;
    CSolid solid("holder", &scene);
    auto geom = std::make_unique<ScriptedGeom>();
    ScriptedGeom* g = geom.get();
    // Two unsuitable normals, then one that faces the emitter's z axis.
    g->m_points = {{Point(9, 9, 9), Point(1, 0, 0)}, {Point(8, 8, 8), Point(0, 0, -1)}, {Point(1, 1, 1), Point(0, 0, 1)}};
    solid.SetGeometry(std::move(geom));
    auto owned = std::make_unique<CParticleSystem>("ps");
    CParticleSystem* s = owned.get();
    s->SetEmitterShape("surface");
    s->SetEmission(1000);
    s->SetSpeed(1.0f);
    s->SetYawVariation(0);
    s->SetPitchVariation(0);
    s->SetPosition(Point(0, 0, 2));
    solid.AddParticleSystem(std::move(owned));
    std::unique_ptr<CParticleEmitter> e = s->TakeEmitter();

    e->Update(0);
    e->Update(1);
    ASSERT_EQ(e->GetParticleCount(), 1);
    // Three draws: the normal along x and the one pointing backwards were rejected, and the third
    // was used.
    EXPECT_EQ(g->m_calls, 3u);
    // The surface shape keeps the offset of the position.
    ExpectNear(e->GetParticle(0)->m_position, Point(1, 1, 3), 1e-5f);
    ExpectNear(e->GetParticle(0)->m_velocity, Point(0, 0, 1), 1e-6f);

    // A geometry whose normals never face the direction does not hang the frame.
    g->m_points = {{Point(7, 7, 7), Point(0, 1, 0)}};
    g->m_calls = 0;
    e->Update(2);
    EXPECT_EQ(e->GetParticleCount(), 2);
    // More than one draw shows it kept searching; no more than 1000 shows the search stops.
    EXPECT_GT(g->m_calls, 1u);
    EXPECT_LE(g->m_calls, 1000u);
    // The fallback point (7, 7, 7) plus the offset (0, 0, 2) gives (7, 7, 9).
    ExpectNear(e->GetParticle(1)->m_position, Point(7, 7, 9), 1e-5f);
}

// Replays the emitter's draws with the same seed, in the order the emitter makes them. The order
// is emission variation, position on the line, a draw between the two placements, yaw, pitch,
// speed and life. Then come the initial colour channels and opacity, the end colour channels and
// opacity, and the two sizes. Any reordering in the emitter changes the values and fails this
// test.
TEST(ParticleEmitter, RandomDrawsComeInTheDocumentedOrder)
{
    Rig rig([](CParticleSystem& s) {
        s.SetEmitterShape("line");
        s.SetScale(Point(2, 1, 1));
        s.SetEmission(1000);
        s.SetEmissionVariation(10);
        s.SetYawVariation(30);
        s.SetPitchVariation(15);
        s.SetSpeed(0.5f);
        s.SetSpeedVariation(0.25f);
        s.SetLifeSpan(1000);
        s.SetLifeSpanVariation(400);
        s.SetInitialColor(Color(0.5f, 0.5f, 0.5f, 1));
        s.SetInitialColorVariation(Color(0.1f, 0.2f, 0.3f, 1));
        s.SetInitialOpacityVariation(0.4f);
        s.SetEndColorVariation(Color(0.01f, 0.02f, 0.03f, 1));
        s.SetEndOpacityVariation(0.04f);
        s.SetInitialSizeVariation(0.05f);
        s.SetEndSizeVariation(0.01f);
    });
    CParticleEmitter& e = *rig.emitter;
    e.Update(0);
    // Seeding after the first update ties the draws to the update at 2, which is the one that
    // spawns.
    random_seed(1234);
    e.Update(2);

    random_seed(1234);
    // One signed draw scales the variation of 10, and the result is truncated toward zero, so 6.7
    // becomes 6 and -6.7 becomes -6.
    int emission = 1000 + int(std::trunc(double(rand_signed()) * 10));
    // Births are trunc(2 ms × 0.001 × emission). An emission of 995 gives 1.99, so 1 particle;
    // 1005 gives 2.01, so 2. Hence at least one.
    int expectedCount = int(std::trunc(2 * 0.001f * float(emission)));
    // For the line shape, x is a draw scaled by the scale's x of 2, and y and z stay 0.
    float x = 2 * rand_signed();
    rand_unit(); // where between the two placements (they are equal here)
    // 3.1415927 × 0.0055555557 is π/180, so the yaw and pitch variations are given in degrees.
    float yaw = rand_signed() * 30 * 3.1415927f * 0.0055555557f;
    float pitch = rand_signed() * 15 * 3.1415927f * 0.0055555557f;
    float speed = 0.5f + rand_signed() * 0.25f;
    int life = 1000 + int(std::trunc(double(rand_signed()) * 400));
    float ir = 0.5f + rand_signed() * 0.1f;
    float ig = 0.5f + rand_signed() * 0.2f;
    float ib = 0.5f + rand_signed() * 0.3f;
    float ia = 1.0f + rand_signed() * 0.4f;
    // The end colour defaults to white and the end opacity to 0, the same as the default
    // attributes.
    float er = 1.0f + rand_signed() * 0.01f;
    float eg = 1.0f + rand_signed() * 0.02f;
    float eb = 1.0f + rand_signed() * 0.03f;
    float ea = 0.0f + rand_signed() * 0.04f;
    // The sizes vary around the defaults of 0.1 and 0.02.
    float is = rand_signed() * 0.05f + 0.1f;
    float es = rand_signed() * 0.01f + 0.02f;

    ASSERT_EQ(e.GetParticleCount(), expectedCount);
    ASSERT_GE(expectedCount, 1);
    const Particle* p = e.GetParticle(0);
    ExpectNear(p->m_position, Point(x, 0, 0), 1e-6f);
    // With yaw and pitch both 0 this direction is (0, 0, 1), the emitter's z axis. Yaw turns it
    // within the xz plane, and pitch lifts it toward y.
    Point dir(-std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch));
    dir *= speed;
    ExpectNear(p->m_velocity, dir, 1e-6f);
    // The life is the gap between the death time and the birth time.
    EXPECT_EQ(p->m_deathTime - p->m_birthTime, life);
    EXPECT_FLOAT_EQ(p->m_initialColor.red, ir);
    EXPECT_FLOAT_EQ(p->m_initialColor.green, ig);
    EXPECT_FLOAT_EQ(p->m_initialColor.blue, ib);
    EXPECT_FLOAT_EQ(p->m_initialColor.alpha, ia);
    EXPECT_FLOAT_EQ(p->m_endColor.red, er);
    EXPECT_FLOAT_EQ(p->m_endColor.green, eg);
    EXPECT_FLOAT_EQ(p->m_endColor.blue, eb);
    EXPECT_FLOAT_EQ(p->m_endColor.alpha, ea);
    EXPECT_FLOAT_EQ(p->m_initialSize, is);
    EXPECT_FLOAT_EQ(p->m_endSize, es);
}

// Update returns false only when the emitter is finishing and no particles are left. Stopping
// alone only halts the births.
TEST(ParticleEmitter, StoppedAndFinishingResults)
{
    struct Case {
        bool stopped, finishing, withParticles;
        bool result;
    } cases[] = {
        {false, false, false, true},
        {true, false, false, true},  // stopped keeps running
        {false, true, true, true},   // finishing, particles still alive
        {false, true, false, false}, // finishing, none left
        {true, true, false, false},  // stopped and finishing with none left is done too
    };
    for (const Case& c : cases) {
        Rig rig([](CParticleSystem& s) { s.SetEmission(1000); });
        CParticleEmitter& e = *rig.emitter;
        // The first update sets no births, so only the update at 5 can spawn.
        e.Update(0);
        if (c.withParticles)
            e.Update(5);
        e.SetStopped(c.stopped);
        if (c.finishing)
            e.SetFinishing();
        int count = e.GetParticleCount();
        EXPECT_EQ(e.Update(10), c.result) << c.stopped << c.finishing << c.withParticles;
        // Neither a stopped nor a finishing emitter spawns.
        if (c.stopped || c.finishing) {
            EXPECT_EQ(e.GetParticleCount(), count);
        }
    }
}

// The system goes while the renderer still holds its emitter: the emitter lets its particles die
// out and never touches the freed system (ASan checks the last part).
TEST(ParticleLifetime, SystemDeletedWhileItsEmitterLives)
{
    // Three ways the system can go: deleted directly, removed along with its solid, or cleared
    // with the whole scene.
    enum How { DeleteSystem, RemoveSolid, ClearScene };
    for (How how : {DeleteSystem, RemoveSolid, ClearScene}) {
        CScene scene;
        auto solidOwned = std::make_unique<CSolid>("holder", &scene);
        CSolid* solid = solidOwned.get();
        scene.AddSolid(std::move(solidOwned));
        auto owned = std::make_unique<CParticleSystem>("ps");
        CParticleSystem* s = owned.get();
        s->SetEmission(1000);
        s->SetLifeSpan(100);
        solid->AddParticleSystem(std::move(owned));

        std::unique_ptr<CParticleEmitter> e = s->TakeEmitter();
        ASSERT_TRUE(e);
        EXPECT_TRUE(s->IsEmitterTaken());
        // Once the emitter has been handed over, a second TakeEmitter returns null.
        EXPECT_FALSE(s->TakeEmitter()); // handed over once
        e->Update(0);
        e->Update(20);
        // 20 ms at 1000 per second gives 20 particles, each with 100 ms to live.
        ASSERT_EQ(e->GetParticleCount(), 20);

        if (how == DeleteSystem) {
            delete s; // takes itself out of the solid
            EXPECT_EQ(solid->GetParticleSystemCount(), 0);
        } else if (how == RemoveSolid) {
            scene.RemoveSolid(solid);
        } else {
            scene.Clear();
        }
        // The test expects the emitter to lose its pointer to the system and to be set finishing.
        EXPECT_EQ(e->GetSystem(), nullptr);
        EXPECT_TRUE(e->IsFinishing());
        int t = 40;
        int last = e->GetParticleCount();
        // Runs until Update returns false. With a 100 ms life, every particle is gone well before
        // the 1000 ms guard.
        while (e->Update(t)) {
            EXPECT_LE(e->GetParticleCount(), last); // none are born any more
            last = e->GetParticleCount();
            t += 20;
            ASSERT_LT(t, 1000);
        }
        EXPECT_EQ(e->GetParticleCount(), 0);
    }
}

// When the emitter is destroyed first, the system lets it go, and the next TakeEmitter builds a
// new one from the current settings.
TEST(ParticleLifetime, EmitterDeletedFirstIsMadeAgain)
{
    CScene scene;
    CSolid solid("holder", &scene);
    auto owned = std::make_unique<CParticleSystem>("ps");
    CParticleSystem* s = owned.get();
    solid.AddParticleSystem(std::move(owned));

    std::unique_ptr<CParticleEmitter> e = s->TakeEmitter();
    e->Update(0);
    e.reset(); // the renderer cleared its list
    EXPECT_EQ(s->PeekEmitter(), nullptr);
    EXPECT_FALSE(s->IsEmitterTaken());
    // With no emitter, ConfigureEmitter has nothing to configure and returns null.
    EXPECT_EQ(s->ConfigureEmitter(), nullptr);

    s->SetEmission(33);
    std::unique_ptr<CParticleEmitter> again = s->TakeEmitter();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetEmission(), 33);
    EXPECT_EQ(again->GetSystem(), s);
}

// An emitter made by GetEmitter but never taken stays with its system and is destroyed along with
// it.
TEST(ParticleLifetime, EmitterNeverHandedOverGoesWithItsSystem)
{
    CScene scene;
    CSolid solid("holder", &scene);
    auto owned = std::make_unique<CParticleSystem>("ps");
    CParticleSystem* s = owned.get();
    solid.AddParticleSystem(std::move(owned));
    // GetEmitter makes the emitter without handing it over, as IsEmitterTaken confirms below.
    CParticleEmitter* e = s->GetEmitter();
    e->SetFinishing(); // as the renderer marks the emitters of a solid it removes
    e->Update(0);
    EXPECT_FALSE(s->IsEmitterTaken());
    solid.DeleteParticleSystems(); // LeakSanitizer would report the emitter otherwise
    EXPECT_EQ(solid.GetParticleSystemCount(), 0);
}

// The placement follows the owner between updates, and each particle born in a step starts
// somewhere between the previous placement and the current one. Once the owner is fixed, its moves
// no longer reach the placement.
TEST(ParticleEmitter, FollowsAMovingOwnerAndStaysWithAFixedOne)
{
    CScene scene;
    auto solidOwned = std::make_unique<CSolid>("holder", &scene);
    CSolid* solid = solidOwned.get();
    scene.AddSolid(std::move(solidOwned));
    solid->CreateBody();
    // The test needs the solid to have a body, and this assertion checks that it does.
    ASSERT_NE(solid->GetBody(), nullptr);
    auto owned = std::make_unique<CParticleSystem>("ps");
    CParticleSystem* s = owned.get();
    s->SetEmission(1000);
    s->SetYawVariation(0);
    s->SetPitchVariation(0);
    s->SetPosition(Point(0, 1, 0));
    solid->AddParticleSystem(std::move(owned));
    std::unique_ptr<CParticleEmitter> e = s->TakeEmitter();

    e->Update(0);
    solid->SetPosition(Point(10, 0, 0));
    e->Update(50);
    // The previous placement's x is 0, with the owner at the origin, and the current one is 10.
    EXPECT_NEAR(e->GetPreviousPlacement()[12], 0.0f, 1e-5f);
    EXPECT_NEAR(e->GetPlacement()[12], 10.0f, 1e-5f);
    // Each particle starts somewhere between where the emitter was and where it is now.
    bool early = false, late = false;
    for (int i = 0; i < e->GetParticleCount(); ++i) {
        const Point& p = e->GetParticle(i)->m_position;
        EXPECT_GE(p.x, 0.0f);
        EXPECT_LE(p.x, 10.0f);
        // y stays at 1, from the system position (0, 1, 0), because the owner moves only along x.
        EXPECT_NEAR(p.y, 1.0f, 1e-5f);
        early |= p.x < 3;
        late |= p.x > 7;
    }
    // Both ends of the range are reached: some particles start near the old place and some near
    // the new one.
    EXPECT_TRUE(early && late);

    solid->SetFixed(true);
    solid->SetPosition(Point(20, 0, 0));
    e->Update(100);
    // The fixed owner's move to 20 leaves the placement at 10.
    EXPECT_NEAR(e->GetPlacement()[12], 10.0f, 1e-5f);
}
