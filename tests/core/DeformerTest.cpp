/*
 * Exercises the sinus deformer, which multiplies each vertex's x and z by one shared factor that
 * follows a wave along y and scene time, and leaves y as it is. Each wave test runs twice under
 * SseOverride. The first run forces the plain sine and the second the fast cubic approximation,
 * and Factor reads the resulting factor back. The tests also check attribute text, the state
 * switch, batch bounds, huge phases and how an owning solid lets go of a deformer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/particles/DeformerSinus.h"
#include "core/Scene.h"
#include "core/solids/Solid.h"
#include "math/Cpu.h"
#include "math/Random.h"

namespace {

// Runs a test body once on the plain path and once on the fast path.
class SseOverride {
public:
    // The constructor forces the path for the enclosing scope and the destructor returns the
    // choice with -1, so later tests see the default again.
    explicit SseOverride(int value) { cpu_set_sse_override(value); }
    ~SseOverride() { cpu_set_sse_override(-1); }
};

// The factor that x and z are scaled by.
float Factor(CDeformerSinus& d, float y)
{
    // x and z differ in sign and size, so equal ratios show that both are multiplied by one factor
    // rather than shifted.
    Point src(2.0f, y, -4.0f), dst;
    d.Deform(1, &src, &dst);
    EXPECT_EQ(dst.y, y);
    EXPECT_NEAR(dst.z / src.z, dst.x / src.x, 1e-6f);
    return dst.x / src.x;
}

} // namespace

TEST(DeformerSinus, DefaultsAsText)
{
    // Built without a scene, so the wave sees no scene time.
    CDeformerSinus d(nullptr);
    EXPECT_EQ(d.GetKind(), KIND_DEFORMER);
    EXPECT_EQ(d.GetState(), 1);
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {
        {"amplitude", "0.100000"},
        {"spatialFreq", "10.000000"},
        {"timeFreq", "1.000000"},
        {"state", "1"},
        {"point", "0.000000 0.000000 0.000000"},
        {"direction", "0.000000 0.000000 0.000000"},
        {"id", ""},
        {"Amplitude", ""},
        {"speed", ""},
    };
    // Values come back as text, with six decimals for floats. Names match case-sensitively, so
    // "Amplitude" and unknown names such as "speed" read as empty, as does the unset id.
    for (const Case& c : cases)
        EXPECT_EQ(d.GetAttribute(c.name), c.text) << c.name;

    // A negative amplitude is kept as given.
    d.SetAmplitude(-3);
    d.SetSpatialFreq(0.5f);
    d.SetTimeFreq(2);
    d.SetPoint(Point(1, 2, 3));
    d.SetDirection(Point(0, 1, 0));
    d.SetState(0);
    EXPECT_EQ(d.GetAttribute("amplitude"), "-3.000000");
    EXPECT_EQ(d.GetAttribute("spatialFreq"), "0.500000");
    EXPECT_EQ(d.GetAttribute("timeFreq"), "2.000000");
    EXPECT_EQ(d.GetAttribute("point"), "1.000000 2.000000 3.000000");
    EXPECT_EQ(d.GetAttribute("direction"), "0.000000 1.000000 0.000000");
    EXPECT_EQ(d.GetAttribute("state"), "0");
    EXPECT_EQ(d.GetAmplitude(), -3.0f);
    EXPECT_EQ(d.GetPoint().z, 3.0f);
    EXPECT_EQ(d.GetDirection().y, 1.0f);
}

TEST(DeformerSinus, WaveValuesOnBothPaths)
{
    // Scene time 0, default attributes: u = 10 y.
    struct Case {
        // With the default amplitude 0.1 the plain factor is 1 + 0.1 sin(2π u), which gives 1.1 at
        // u = 0.25. The fast cubic reaches only 0.9375 at the crest, so the fast crest factor is
        // 1.09375 and the trough 0.90625.
        float y;
        float plain, fast;
    } cases[] = {
        {0.0f, 1.0f, 1.0f},
        {0.025f, 1.1f, 1.09375f},    // u = 0.25: a crest
        {0.05f, 1.0f, 1.0f},         // u = 0.5
        {0.075f, 0.9f, 0.90625f},    // u = 0.75: a trough
        {-0.025f, 0.9f, 0.90625f},   // u = -0.25 has the fractional phase 0.75
        {1.025f, 1.1f, 1.09375f},    // whole waves further along y
    };
    CDeformerSinus d(nullptr);
    // sse 0 selects the plain expectation and 1 the fast one; the 2e-5 tolerance covers float
    // rounding only.
    for (int sse : {0, 1}) {
        SseOverride force(sse);
        for (const Case& c : cases)
            EXPECT_NEAR(Factor(d, c.y), sse ? c.fast : c.plain, 2e-5f) << "y " << c.y << " sse " << sse;
    }
}

TEST(DeformerSinus, SceneTimeMovesTheWave)
{
    CScene scene;
    scene.SetRunning(true);
    // Scene time counts from the first Simulate call while running: 1000 then 1250 leaves 250 ms.
    scene.Simulate(1000);
    scene.Simulate(1250);
    ASSERT_EQ(scene.GetTime(), 250);
    // The phase adds timeFreq times the scene time in seconds to 10 y: 1 × 0.25 = 0.25, and at
    // timeFreq 2 it is 0.5.
    CDeformerSinus d(&scene);
    for (int sse : {0, 1}) {
        SseOverride force(sse);
        // 0.25 s at one wave per second: the crest has reached y = 0.
        EXPECT_NEAR(Factor(d, 0.0f), sse ? 1.09375f : 1.1f, 2e-5f);
        d.SetTimeFreq(2); // half a wave: back to the rest value
        EXPECT_NEAR(Factor(d, 0.0f), 1.0f, 2e-5f);
        // Restores the default so the second pass starts from the same phase as the first.
        d.SetTimeFreq(1);
    }
}

TEST(DeformerSinus, PathsAgreeWithinTheCubicsError)
{
    // The cubic stays within 0.137 of the sine over a whole wave, so the factors differ by at
    // most that times the amplitude.
    random_seed(5);
    const int n = 257;
    std::vector<Point> src(n), plain(n), fast(n);
    for (Point& p : src)
        p.Set(rand_signed() * 3, rand_signed() * 3, rand_signed() * 3);
    CDeformerSinus d(nullptr);
    d.SetAmplitude(0.5f);
    d.SetSpatialFreq(1.7f);
    {
        SseOverride force(0);
        d.Deform(n, src.data(), plain.data());
    }
    {
        SseOverride force(1);
        d.Deform(n, src.data(), fast.data());
    }
    for (int i = 0; i < n; ++i) {
        // The fast path leaves y bit-for-bit unchanged.
        EXPECT_EQ(fast[i].y, src[i].y);
        // dst.x is the factor times src.x, so a factor gap of at most 0.137 × amplitude 0.5 grows
        // with |src.x|; 1e-5 covers rounding near x = 0.
        EXPECT_NEAR(fast[i].x, plain[i].x, 0.137f * 0.5f * std::fabs(src[i].x) + 1e-5f) << i;
        EXPECT_NEAR(fast[i].z, plain[i].z, 0.137f * 0.5f * std::fabs(src[i].z) + 1e-5f) << i;
    }
}

TEST(DeformerSinus, TouchesExactlyTheGivenVertices)
{
    for (int sse : {0, 1}) {
        SseOverride force(sse);
        // Counts from zero upward, each with one extra sentinel slot, check that neither path
        // writes past the n vertices asked for.
        for (int n : {0, 1, 2, 3, 5}) {
            CDeformerSinus d(nullptr);
            // y = 0.025 is a crest, so every deformed x is at least 1.09375 and above 1.05, while
            // the sentinel keeps -7.
            std::vector<Point> src(n + 1, Point(1.0f, 0.025f, 1.0f));
            std::vector<Point> dst(n + 1, Point(-7.0f, -7.0f, -7.0f));
            // Deform reports 1 even for n = 0.
            EXPECT_EQ(d.Deform(n, src.data(), dst.data()), 1);
            for (int i = 0; i < n; ++i)
                EXPECT_GT(dst[i].x, 1.05f) << "n " << n << " i " << i << " sse " << sse;
            EXPECT_EQ(dst[n].x, -7.0f) << "n " << n << " sse " << sse;
            EXPECT_EQ(dst[n].y, -7.0f);
        }
    }
}

TEST(DeformerSinus, HugePhasesStayBoundedOnTheFastPath)
{
    // With spatialFreq 1e9 the phases reach about 5e9, where floats carry no fractional part, yet
    // the fast path must keep the factor within the amplitude 0.1 of 1.
    SseOverride force(1);
    CDeformerSinus d(nullptr);
    d.SetSpatialFreq(1e9f);
    Point src[2] = {Point(1, 5, 1), Point(1, -7.3f, 1)}, dst[2];
    d.Deform(2, src, dst);
    for (const Point& p : dst) {
        EXPECT_LE(std::fabs(p.x - 1.0f), 0.1f);
        EXPECT_LE(std::fabs(p.z - 1.0f), 0.1f);
    }
}

TEST(DeformerSinus, StateOffCopiesTheVertices)
{
    for (int sse : {0, 1}) {
        SseOverride force(sse);
        CDeformerSinus d(nullptr);
        // With state 0, both paths copy every vertex unchanged, even at a crest.
        d.SetState(0);
        Point src[3] = {Point(1, 0.025f, 2), Point(-1, 0.3f, 4), Point(5, 6, 7)}, dst[3];
        d.Deform(3, src, dst);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(dst[i].x, src[i].x);
            EXPECT_EQ(dst[i].y, src[i].y);
            EXPECT_EQ(dst[i].z, src[i].z);
        }
    }
}

TEST(DeformerSinus, OwnerProtocol)
{
    CScene scene;
    CSolid solid("s", &scene);
    auto a = std::make_unique<CDeformerSinus>(&scene);
    a->SetName("wave");
    CDeformer* raw = a.get();
    // AddDeformer takes ownership and makes the solid the deformer's owner; raw stays usable only
    // while the solid holds it.
    solid.AddDeformer(std::move(a));
    // A second, unnamed deformer remains after the named one goes.
    solid.AddDeformer(std::make_unique<CDeformerSinus>(&scene));
    EXPECT_EQ(raw->GetOwner(), &solid);
    EXPECT_EQ(solid.FindDeformer("wave"), raw);
    delete raw; // takes itself out of the solid
    EXPECT_EQ(solid.GetDeformerCount(), 1);
    EXPECT_EQ(solid.FindDeformer("wave"), nullptr);
    // DeleteDeformers removes whatever is left.
    solid.DeleteDeformers();
    EXPECT_EQ(solid.GetDeformerCount(), 0);
}
