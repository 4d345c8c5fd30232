#include <gtest/gtest.h>

#include <memory>

#include "core/Scene.h"
#include "core/solids/Solid.h"
#include "core/events/TimerEvent.h"
#include "core/events/UserEvent.h"
#include "support/FakeView.h"
#include "support/RecordingPlayer.h"

namespace {

// A player with a fake view and renderer and a scene the test fills.
struct ViewFixture : ::testing::Test {
    ViewFixture()
    {
        auto v = std::make_unique<FakeView>();
        view = v.get();
        renderer = view->InstallRenderer();
        view->SetPlayer(&player);
        player.SetView(std::move(v));
        auto s = std::make_unique<CScene>();
        scene = s.get();
        player.ReplaceScene(std::move(s));
        view->SetScene(scene);
        renderer->AttachScene(scene);
    }

    CSolid* AddSolidWithEvent(const char* name, int type, const char* handler)
    {
        auto solid = std::make_unique<CSolid>(name, scene);
        auto* e = new CUserEvent();
        e->SetName((std::string(name) + "Ev").c_str());
        e->SetHandler(handler);
        e->SetEventType(type == EVENT_MOUSE_MOVE ? "mouse_move" : type == EVENT_MOUSE_OVER ? "mouse_over" : "mouse_out");
        e->SetOwner(solid.get());
        solid->AddEvent(std::unique_ptr<CEvent>(e));
        scene->CountUserEvent();
        CSolid* raw = solid.get();
        scene->AddSolid(std::move(solid));
        return raw;
    }

    void AddMouseEvent(CSolid* solid, const char* type, const char* handler)
    {
        auto* e = new CUserEvent();
        e->SetName(handler);
        e->SetHandler(handler);
        e->SetEventType(type);
        e->SetOwner(solid);
        solid->AddEvent(std::unique_ptr<CEvent>(e));
        scene->CountUserEvent();
    }

    RecordingPlayer player;
    FakeView* view = nullptr;
    FakeRenderer* renderer = nullptr;
    CScene* scene = nullptr;
};

} // namespace

TEST(ViewStatistics, LineForms)
{
    EXPECT_EQ(CView::FormatStatistics(250, 100.0f), "Drawing 250 triangles, 25000 triangles/s,  100.00 frames/s");
    EXPECT_EQ(CView::FormatStatistics(12345, 100.0f), "Drawing   12K triangles, 1234K triangles/s,  100.00 frames/s");
    EXPECT_EQ(CView::FormatStatistics(0, 12.345f), "Drawing 0 triangles, 0 triangles/s,  12.35 frames/s");
}

TEST_F(ViewFixture, StatisticsWindowOf101Frames)
{
    player.SetShowStats(true);
    renderer->drawMs = 10;
    renderer->particles->triangles = 250;
    for (int i = 0; i < 101; ++i)
        view->RenderFrame();
    EXPECT_EQ(player.Texts("ShowStatus").back(), "Drawing 250 triangles, 25000 triangles/s,  100.00 frames/s");
    renderer->drawMs = 20; // the 102nd frame starts a new window: its own rate alone
    view->RenderFrame();
    EXPECT_FLOAT_EQ(player.GetMeasuredFramesPerSecond(), 50.0f);
}

// Frames that took no measurable time count as 1 ms each, so the rate stays at 1000 frames/s
// however many of them the window holds; mixed with measured ones they still count 1 ms.
TEST_F(ViewFixture, StatisticsCountInstantFramesAsOneMillisecond)
{
    player.SetShowStats(true);
    renderer->drawMs = 0;
    for (int frames : {1, 2, 50}) {
        while (player.Texts("ShowStatus").size() < std::size_t(frames))
            view->RenderFrame();
        EXPECT_FLOAT_EQ(player.GetMeasuredFramesPerSecond(), 1000.0f) << frames;
    }
    renderer->drawMs = 4;
    view->RenderFrame();  // 50 frames of 1 ms and one of 4 ms
    EXPECT_FLOAT_EQ(player.GetMeasuredFramesPerSecond(), 51.0f * 1000.0f / 54.0f);
}

TEST_F(ViewFixture, LinkGoesToTheStatusLineUnlessExamining)
{
    player.SetHref("http://example.com/");
    view->RenderFrame();
    EXPECT_EQ(player.Texts("ShowStatus"), std::vector<std::string>{"http://example.com/"});
    view->SetExaminer(true);
    view->RenderFrame();
    EXPECT_EQ(player.Texts("ShowStatus").size(), 1u);
}

TEST_F(ViewFixture, SpinStartsOnlyAfterARealDrag)
{
    view->SetExaminer(true);
    struct Case {
        int upX, upY;
        bool spins;
    } cases[] = {{50, 50, false}, {51, 51, false}, {52, 50, true}, {50, 48, true}};
    for (const Case& c : cases) {
        view->log.clear();
        view->OnLButtonDown(50, 50);
        view->OnLButtonUp(c.upX, c.upY);
        if (c.spins) {
            EXPECT_EQ(view->log.back(), "set 3/20") << c.upX << "," << c.upY;
            EXPECT_FLOAT_EQ(renderer->GetSpinY(), float(50 - c.upX) * 0.4f);
            EXPECT_FLOAT_EQ(renderer->GetSpinX(), float(50 - c.upY) * 0.4f);
        } else {
            EXPECT_EQ(view->log.back(), "kill 3");
            EXPECT_EQ(renderer->GetSpinX(), 0.0f);
        }
    }
}

TEST_F(ViewFixture, ShiftDragZoomsAndNeverReachesZero)
{
    view->SetExaminer(true);
    view->OnLButtonDown(50, 50);
    view->OnMouseMove(50, 60, true, true, false);
    EXPECT_NEAR(renderer->GetZoom(), 1.3f, 1e-5f);
    view->OnMouseMove(50, 0, true, true, false);
    EXPECT_FLOAT_EQ(renderer->GetZoom(), 1e-6f);
}

TEST_F(ViewFixture, HoverOrderMoveOutOver)
{
    CSolid* a = AddSolidWithEvent("a", EVENT_MOUSE_OUT, "aOut");
    AddMouseEvent(a, "mouse_move", "aMove");
    CSolid* b = AddSolidWithEvent("b", EVENT_MOUSE_OVER, "bOver");
    AddMouseEvent(b, "mouse_move", "bMove");
    renderer->pickMap[{10, 10}] = a;
    renderer->pickMap[{20, 20}] = b;
    view->OnMouseMove(10, 10, false, false, false);
    player.calls.clear();
    view->OnMouseMove(20, 20, false, false, false);
    ASSERT_EQ(player.Texts("ExecScript").size(), 1u);
    EXPECT_EQ(player.Texts("ExecScript")[0],
              "bMove(\"b\",\"bMove\",\"20\",\"20\");aOut(\"a\",\"aEv\",\"20\",\"20\");bOver(\"b\",\"bEv\",\"20\",\"20\");");
    EXPECT_EQ(view->log.back(), "cursor 1");
}

TEST_F(ViewFixture, ClickScriptsOfThePickedSolidWin)
{
    CSolid* a = AddSolidWithEvent("a", EVENT_MOUSE_OUT, "aOut");
    auto click = std::make_unique<CUserEvent>();
    click->SetName("sceneClick");
    click->SetHandler("onScene");
    click->SetEventType("left_click_down");
    scene->AddEvent(std::move(click));
    renderer->pickMap[{10, 10}] = a;
    view->OnLButtonDown(10, 10); // a has events, none for clicks: nothing from the scene either
    view->OnLButtonDown(30, 30);
    EXPECT_EQ(player.Texts("ExecScript"), (std::vector<std::string>{"", "onScene(\"\",\"sceneClick\",\"30\",\"30\");"}));
}

TEST_F(ViewFixture, TimersRunPendingScriptAndStartDueTimerEvents)
{
    view->SetAnimation(true);
    auto t1 = std::make_unique<CTimerEvent>();
    t1->SetName("t1");
    t1->SetHandler("tick1");
    t1->SetEvery(500);
    t1->SetIntervalTimerId(-1);
    CTimerEvent* e1 = t1.get();
    scene->AddEvent(std::move(t1));
    auto t2 = std::make_unique<CTimerEvent>();
    t2->SetName("t2");
    t2->SetHandler("tick2");
    t2->SetEvery(250);
    t2->SetIntervalTimerId(-1);
    t2->SetAt(1000); // not due yet
    scene->AddEvent(std::move(t2));

    player.GetPendingScript() = "retry();";
    int paints = view->paints;
    EXPECT_FALSE(view->OnTimer(2)); // animation on: only timer 1 paints
    EXPECT_EQ(view->paints, paints);
    EXPECT_EQ(player.Texts("ExecScript")[0], "retry();");
    EXPECT_EQ(player.GetPendingScript(), "");
    EXPECT_EQ(player.Texts("SetInterval"), std::vector<std::string>{"tick1(\"\",\"t1\");@500"});
    EXPECT_GT(e1->GetIntervalTimerId(), 0);
    EXPECT_TRUE(view->OnTimer(1));
    EXPECT_EQ(view->paints, paints + 1);
    EXPECT_EQ(player.Texts("SetInterval").size(), 1u); // started once
}

TEST_F(ViewFixture, ReleaseRendererStopsAnimation)
{
    view->SetAnimation(true);
    view->log.clear();
    EXPECT_TRUE(view->ReleaseRenderer());
    EXPECT_EQ(view->log, std::vector<std::string>{"kill 1"});
    EXPECT_FALSE(view->GetAnimation());
    EXPECT_FALSE(view->ReleaseRenderer());
    EXPECT_FALSE(view->OnTimer(1));
}

TEST_F(ViewFixture, OnLoadThatFailedRunsExactlyOnceMoreWhenThePageIsReady)
{
    view->SetAnimation(true);
    renderer->SetPlayer(&player);
    scene->SetOnLoad("start()");
    scene->SetOnLoadPending(true);
    player.failScripts = true;
    view->OnTimer(1); // the page is not ready yet
    player.failScripts = false;
    for (int tick = 0; tick < 3; ++tick)
        view->OnTimer(1);
    std::vector<std::string> runs;
    for (const std::string& text : player.Texts("ExecScript"))
        if (text.find("start()") != std::string::npos)
            runs.push_back(text);
    EXPECT_EQ(runs, (std::vector<std::string>{"start()", "start()"}));
    EXPECT_EQ(player.GetPendingScript(), "");
}

// The turn after a drag comes from the drag's last step, the movement between the last two
// positions the mouse gave, whatever came before: a drag held still before its release, or a
// Shift-drag zoom, leaves the view turning too; a last step of a pixel or less does not, and a
// click stops it.
TEST_F(ViewFixture, SpinFollowsTheDragsLastStep)
{
    view->SetExaminer(true);
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> moves; // from (50, 50)
        bool shift;
        float spinX, spinY;
    } cases[] = {
        {"held still before the release", {{60, 50}, {70, 50}}, false, 0.0f, (60 - 70) * 0.4f},
        {"a zoom", {{50, 60}, {50, 75}}, true, (60 - 75) * 0.4f, 0.0f},
        {"a last step of a pixel", {{60, 60}, {61, 61}}, false, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view->OnLButtonDown(50, 50);
        for (const auto& [x, y] : c.moves)
            view->OnMouseMove(x, y, true, c.shift, false);
        view->OnLButtonUp(c.moves.back().first, c.moves.back().second);
        EXPECT_FLOAT_EQ(renderer->GetSpinX(), c.spinX);
        EXPECT_FLOAT_EQ(renderer->GetSpinY(), c.spinY);
        // A click where the mouse is stops any turn.
        view->OnLButtonDown(c.moves.back().first, c.moves.back().second);
        view->OnLButtonUp(c.moves.back().first, c.moves.back().second);
        EXPECT_EQ(renderer->GetSpinX(), 0.0f);
        EXPECT_EQ(renderer->GetSpinY(), 0.0f);
        EXPECT_EQ(view->log.back(), "kill 3");
    }
}
