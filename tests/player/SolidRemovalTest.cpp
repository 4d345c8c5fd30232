// A solid that a page script removes is let go of by everything that held it: the view (the solid
// under the mouse), the downloads it waited for, the page timers of its events, and the links,
// springs and cameras of other solids aimed at it. None of them is found by a walk over the scene:
// each hears of the removal (the scene's notification, or the solid's own observers).

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "core/links/Link.h"
#include "core/Scene.h"
#include "core/solids/Solid.h"
#include "core/solids/SolidCamera.h"
#include "core/forces/SpringForce.h"
#include "player/DownloadManager.h"
#include "player/XercesSceneDocument.h"
#include "support/FakeView.h"
#include "support/ModelFixtures.h"
#include "support/RecordingPlayer.h"

namespace {

const char* const kScene = R"(<Scene id="w">
  <SolidCamera id="cam" fixed="1" position="0 0 10"/>
  <Solid id="s" position="0 0 0">
    <GeomURL id="model" url="m.vtz"/>
    <TimerEvent id="tick" handler="onTick" at="0" every="50"/>
    <UserEvent id="over" handler="onOver" eventType="mouse_over"/>
    <UserEvent id="out" handler="onOut" eventType="mouse_out"/>
  </Solid>
  <Solid id="t" position="3 0 0">
    <GeomCube id="tc"/>
    <AxisLink id="link" target="s"/>
    <SpringForce id="spring" target="s"/>
  </Solid>
</Scene>)";

} // namespace

TEST(SolidRemoval, EverythingThatHeldTheSolidLetsGo)
{
    CTempDir dir;
    const std::string xml = dir.Path("scene.xml");
    std::ofstream(xml) << kScene;
    RecordingPlayer player;
    player.documentFactory = [] { return std::make_unique<CXercesSceneDocument>(); };
    auto v = std::make_unique<FakeView>();
    FakeView* view = v.get();
    FakeRenderer* renderer = view->InstallRenderer();
    view->SetPlayer(&player);
    player.SetView(std::move(v));
    player.SelectXmlSource(xml);
    ASSERT_TRUE(player.DisplayScene());
    CScene* scene = player.GetScene();
    CSolid* s = scene->FindSolid("s");
    CSolid* t = scene->FindSolid("t");
    auto* cam = dynamic_cast<CSolidCamera*>(scene->FindSolid("cam"));
    ASSERT_TRUE(s && t && cam);
    cam->SetTarget(s); // the control's reader aims cameras at solids; the plug-in's does not

    // The model is asked for and still under way.
    CDownloadManager* downloads = player.GetDownloadManager();
    ASSERT_EQ(player.downloads.size(), 1u);
    downloads->AddRequest(player.downloads[0].first, player.downloads[0].second);
    ASSERT_EQ(downloads->GetRecords()[0].waiters.size(), 1u);
    // Page timers: the time-out came with the element, the interval comes with the view's tick.
    ASSERT_EQ(player.Texts("SetTimeout").size(), 1u);
    view->OnTimer(1);
    ASSERT_EQ(player.Texts("SetInterval").size(), 1u);
    // The mouse rests on the solid.
    renderer->pickMap[{50, 50}] = s;
    view->OnMouseMove(50, 50, false, false, false);
    ASSERT_EQ(player.Texts("ExecScript").back().find("onOver"), 0u);
    ASSERT_EQ(t->GetLink(0)->GetTarget(), s);
    ASSERT_EQ(static_cast<CSpringForce*>(t->FindForce("spring"))->GetTarget(), s);
    ASSERT_EQ(cam->GetTarget(), s);

    player.calls.clear();
    renderer->pickMap.clear();
    player.GetSceneDocument()->RemoveXMLNode("s");
    EXPECT_EQ(scene->FindSolid("s"), nullptr);

    // Its page timers are cancelled, its wait is over.
    EXPECT_EQ(player.Texts("ClearTimeout"), std::vector<std::string>{"1"});
    EXPECT_EQ(player.Texts("ClearInterval"), std::vector<std::string>{"2"});
    EXPECT_TRUE(downloads->GetRecords()[0].waiters.empty());
    EXPECT_EQ(downloads->OnDownloadDone("m.vtz", dir.Path("m.vtz")), 0);
    // What aimed at it aims at nothing.
    EXPECT_EQ(t->GetLink(0)->GetTarget(), nullptr);
    EXPECT_EQ(static_cast<CSpringForce*>(t->FindForce("spring"))->GetTarget(), nullptr);
    EXPECT_EQ(cam->GetTarget(), nullptr);
    EXPECT_EQ(cam->GetAttribute("target"), "");
    // The mouse leaving finds no solid to run "out" for.
    player.calls.clear();
    view->OnMouseMove(60, 60, false, false, false);
    for (const std::string& script : player.Texts("ExecScript"))
        EXPECT_EQ(script.find("onOut"), std::string::npos) << script;

    // A holder that goes first leaves nothing behind in the solid it aimed at (run under
    // AddressSanitizer: the removal below would tell a deleted link).
    auto* u = new CSolid("u", scene);
    scene->AddSolid(std::unique_ptr<CSolid>(u));
    t->GetLink(0)->SetTarget(u);
    player.GetSceneDocument()->RemoveXMLNode("t");
    scene->RemoveSolid(u);
    EXPECT_EQ(scene->FindSolid("u"), nullptr);
}
