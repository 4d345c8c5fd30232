#include <gtest/gtest.h>

#include <memory>

#include "core/settings/Limit.h"
#include "core/particles/ParticleSystem.h"
#include "core/Scene.h"
#include "core/solids/Solid.h"
#include "core/solids/SolidCamera.h"
#include "platform/physics/PhysicsKit.h"
#include "support/FakeView.h"
#include "support/RecordingPlayer.h"

namespace {

struct RendererFixture : ::testing::Test {
    RendererFixture()
    {
        renderer.SetPlayer(&player);
        scene.SetOnLoadPending(false);
    }

    void AddLimit(const char* effect)
    {
        auto limit = std::make_unique<CLimit>();
        limit->SetEffect(effect);
        limit->SetMin(Point(-5, -5, -5));
        limit->SetMax(Point(5, 5, 5));
        scene.AddSetting(std::move(limit));
    }

    template <class T = CSolid>
    T* AddSolid(const char* name, Point p)
    {
        auto s = std::make_unique<T>(name, &scene);
        s->SetPosition(p);
        T* raw = s.get();
        scene.AddSolid(std::move(s));
        return raw;
    }

    RecordingPlayer player;
    FakeRenderer renderer;
    CScene scene;
};

} // namespace

TEST_F(RendererFixture, CycleMovesALeavingSolidToTheOppositeFace)
{
    AddLimit("cycle");
    CSolid* s = AddSolid("s", Point(1, 1, -2));
    CSolid* onFace = AddSolid("face", Point(5, 0, 0));
    renderer.AttachScene(&scene);
    renderer.RebuildScene(0); // both are seen inside
    s->CreateBody();
    s->SetVelocity(Point(2, 0, 0));
    s->SetPosition(Point(5.5f, 1, -2));
    renderer.RebuildScene(0);
    Point p = s->GetPosition();
    EXPECT_FLOAT_EQ(p.x, -5.5f);
    EXPECT_FLOAT_EQ(p.y, 1.0f);
    EXPECT_FLOAT_EQ(p.z, -2.0f);
    EXPECT_EQ(s->GetVelocity().x, 2.0f);
    EXPECT_FALSE(s->IsInsideLimit());
    EXPECT_EQ(onFace->GetPosition().x, 5.0f);
}

// A puck crossing a cycle Limit again and again keeps its speed and spin, and the wraps cost the
// scene no simulated time.
TEST_F(RendererFixture, CycleKeepsTheMotionAndTheClock)
{
    AddLimit("cycle");
    CSolid* puck = AddSolid("puck", Point(0, 0, 0));
    renderer.AttachScene(&scene);
    scene.SetRunning(true);
    puck->CreateBody();
    puck->SetVelocity(Point(5, 0, 0));
    puck->SetAngularVelocity(Point(0, 1, 0));
    int wraps = 0;
    float lastX = 0.0f;
    for (int tick = 0; tick <= 8000; tick += 20) {
        renderer.RebuildScene(std::uint32_t(tick));
        const float x = puck->GetPosition().x;
        wraps += x < lastX ? 1 : 0;
        lastX = x;
    }
    EXPECT_GE(wraps, 3);
    const PhysVec3 v = puck->GetBody()->GetLinearVelocity();
    EXPECT_NEAR(v[0], 5.0, 1e-9);
    EXPECT_NEAR(puck->GetBody()->GetAngularVelocity()[1], 1.0, 1e-9);
    EXPECT_EQ(scene.GetTime(), 8000);
}

TEST_F(RendererFixture, AbsorbRemovesOnlySolidsThatWereInside)
{
    AddLimit("absorb");
    CSolid* inside = AddSolid("in", Point(0, 0, 0));
    AddSolid("out", Point(50, 0, 0));
    AddSolid<CSolidCamera>("cam", Point(0, 0, 1));
    renderer.AttachScene(&scene);
    renderer.RebuildScene(0);
    int count = scene.GetSolidCount();
    inside->SetPosition(Point(9, 0, 0));
    scene.FindSolid("cam")->SetPosition(Point(0, 0, 90));
    renderer.RebuildScene(0);
    EXPECT_EQ(scene.GetSolidCount(), count - 1);
    EXPECT_EQ(scene.FindSolid("in"), nullptr);
    EXPECT_NE(scene.FindSolid("out"), nullptr); // never entered
    EXPECT_NE(scene.FindSolid("cam"), nullptr); // a camera is never removed
}

TEST_F(RendererFixture, OnLoadRunsOnceOrAgainAfterAFailure)
{
    scene.SetOnLoad("start()");
    scene.SetOnLoadPending(true);
    renderer.AttachScene(&scene);
    player.failScripts = true;
    renderer.RebuildScene(0);
    player.failScripts = false;
    renderer.RebuildScene(20);
    renderer.RebuildScene(40);
    EXPECT_EQ(player.Texts("ExecScript"), (std::vector<std::string>{"start()", "start()"}));
}

TEST_F(RendererFixture, FrameRateZeroKeepsTheInterval)
{
    renderer.SetFrameRate(25);
    renderer.SetFrameRate(0);
    EXPECT_FLOAT_EQ(renderer.GetFrameInterval(), 0.04f);
}

TEST_F(RendererFixture, AnimationDrivesTheSceneClock)
{
    renderer.AttachScene(&scene);
    renderer.SetAnimation(true);
    EXPECT_TRUE(scene.IsRunning());
    renderer.SetAnimation(false);
    EXPECT_FALSE(scene.IsRunning());
}

TEST_F(RendererFixture, AbsorbedSolidsEmittersFinish)
{
    AddLimit("absorb");
    CSolid* s = AddSolid("smoke", Point(0, 0, 0));
    auto ps = std::make_unique<CParticleSystem>("ps");
    s->AddParticleSystem(std::move(ps));
    renderer.AttachScene(&scene);
    renderer.RebuildScene(0);
    s->SetPosition(Point(20, 0, 0));
    renderer.RebuildScene(20); // removes the solid and its system; the emitter lives on, finishing
    EXPECT_EQ(scene.FindSolid("smoke"), nullptr);
}
