/*
 * Tests the player's settings and script output through RecordingPlayer, which records each host
 * call with its text. KeyScene and KeySolid return marked scripts, so the key tests can see that
 * one event runs the scene's script and then each solid's, in order, as a single ExecScript.
 * SilentScene keeps the base script. The other tests cover initial values, text setters that
 * ignore unknown text, and settings mirrored to and from a FakeView and its renderer. They also
 * cover the escaping of error alerts and failed scripts.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/Scene.h"
#include "core/solids/Solid.h"
#include "support/FakeView.h"
#include "support/RecordingPlayer.h"

namespace {

// Stand-ins for the scene's and the solids' own key events.
class KeyScene : public CScene {
public:
    // Puts all three arguments in the text so a test can check the event type, key code and
    // character passed in.
    std::string GetKeyEventScript(int type, int key, int ch) override
    {
        return "scene(" + std::to_string(type) + "," + std::to_string(key) + "," + std::to_string(ch) + ");";
    }
};

class KeySolid : public CSolid {
public:
    using CSolid::CSolid;
    // Gives only the type with the solid's name, so the order of the solids shows in the script.
    std::string GetKeyEventScript(int type, int, int) override
    {
        return std::string(GetName()) + "(" + std::to_string(type) + ");";
    }
};

// Uses CScene's own key event script, which gives empty text in the test below.
class SilentScene : public CScene {};

} // namespace

TEST(Player, InitialSettings)
{
    RecordingPlayer p;
    EXPECT_TRUE(p.GetAnimation());
    EXPECT_EQ(p.GetBackColor(), 0);
    EXPECT_EQ(p.GetBackColorText(), "0x00000000");
    EXPECT_TRUE(p.GetContextMenu());
    EXPECT_FALSE(p.GetExaminer());
    EXPECT_FALSE(p.GetShowStats());
    EXPECT_EQ(p.GetFramesPerSecond(), 0.0f);
    EXPECT_EQ(p.GetMeasuredFramesPerSecond(), 0.0f);
    EXPECT_EQ(p.GetHref(), "");
    EXPECT_FALSE(p.GetSourceIsXMLFile());
    EXPECT_FALSE(p.GetSourceIsXMLId());
    EXPECT_FALSE(p.GetSourceIsModel());
    EXPECT_TRUE(p.GetSceneShown());
    EXPECT_EQ(p.GetView(), nullptr);
    EXPECT_EQ(p.GetSceneDocument(), nullptr);
    EXPECT_EQ(p.GetScene(), nullptr);
    EXPECT_NE(p.GetDownloadManager(), nullptr);
}

TEST(Player, BackColorText)
{
    RecordingPlayer p;
    // "#rrggbb" sets the colour, while "red" and "ff0000" leave it unchanged. The text is stored
    // as given each time.
    p.SetBackColorText("#ff8000");
    EXPECT_EQ(p.GetBackColor(), 0xff8000);
    EXPECT_EQ(p.GetBackColorText(), "#ff8000");
    p.SetBackColorText("red");
    EXPECT_EQ(p.GetBackColor(), 0xff8000);
    EXPECT_EQ(p.GetBackColorText(), "red");
    p.SetBackColorText("ff0000"); // no leading '#'
    EXPECT_EQ(p.GetBackColor(), 0xff8000);
    p.SetBackColorText("#00ff00");
    EXPECT_EQ(p.GetBackColor(), 0x00ff00);
}

TEST(Player, OnOffTexts)
{
    struct Case {
        const char* text;
        int expect; // -1: unchanged
    } cases[] = {{"on", 1}, {"ON", 1}, {"Off", 0}, {"off", 0}, {"maybe", -1}, {"yes", -1}, {"", -1}};
    for (const Case& c : cases) {
        for (bool start : {false, true}) {
            RecordingPlayer p;
            p.SetContextMenu(start);
            p.SetShowStats(start);
            p.SetExaminer(start);
            p.SetAnimation(start);
            p.SetContextMenuText(c.text);
            p.SetShowStatsText(c.text);
            p.SetExaminerText(c.text);
            p.SetAnimationText(c.text);
            // Unknown text must keep the starting value, whether that is false or true.
            bool want = c.expect == -1 ? start : c.expect == 1;
            EXPECT_EQ(p.GetContextMenu(), want) << c.text;
            EXPECT_EQ(p.GetShowStats(), want) << c.text;
            EXPECT_EQ(p.GetExaminer(), want) << c.text;
            EXPECT_EQ(p.GetAnimation(), want) << c.text;
        }
    }
}

TEST(Player, AnimationAndExaminerMirrorTheView)
{
    RecordingPlayer p;
    auto view = std::make_unique<FakeView>();
    view->InstallRenderer();
    FakeView* v = view.get();
    p.SetView(std::move(view));

    p.SetAnimationText("yes"); // unknown text re-applies the current value: the view restarts timer 1
    EXPECT_EQ(v->log, (std::vector<std::string>{"kill 1", "set 1/20"}));

    v->SetAnimation(false); // e.g. through the context menu
    EXPECT_FALSE(p.GetAnimation());
    v->SetExaminer(true);
    EXPECT_TRUE(p.GetExaminer());
    // When the player sets the value, the view follows.
    p.SetExaminer(false);
    EXPECT_FALSE(v->GetExaminer());
}

TEST(Player, FrameRateReachesTheRenderer)
{
    RecordingPlayer p;
    p.SetFramesPerSecond(25); // no view yet: only stored
    auto view = std::make_unique<FakeView>();
    view->InstallRenderer();
    FakeView* v = view.get();
    p.SetView(std::move(view));
    p.SetFramesPerSecond(50);
    // 50 frames a second gives a frame interval of 1 / 50 = 0.02 s.
    EXPECT_FLOAT_EQ(v->GetRenderer()->GetFrameInterval(), 0.02f);
    EXPECT_EQ(p.GetFramesPerSecond(), 50.0f);
    p.SetMeasuredFramesPerSecond(12.5f);
    EXPECT_EQ(p.GetMeasuredFramesPerSecond(), 12.5f);
    p.SetTrianglesPerSecond(3);
    EXPECT_EQ(p.GetTrianglesPerSecond(), 3.0f);
}

TEST(Player, SourceFlags)
{
    RecordingPlayer p;
    // Setting a path or an id selects that source and clears the other flag, while both stored
    // values are kept.
    p.SetXMLFilePath("/tmp/a.xml");
    EXPECT_TRUE(p.GetSourceIsXMLFile());
    EXPECT_FALSE(p.GetSourceIsXMLId());
    p.SetXMLId("island");
    EXPECT_FALSE(p.GetSourceIsXMLFile());
    EXPECT_TRUE(p.GetSourceIsXMLId());
    p.SetSourceIsXMLFile(true);
    EXPECT_TRUE(p.GetSourceIsXMLFile());
    EXPECT_FALSE(p.GetSourceIsXMLId());
    EXPECT_EQ(p.GetXMLFilePath(), "/tmp/a.xml");
    EXPECT_EQ(p.GetXMLId(), "island");
    // A model path leaves the XML source flags as they were.
    p.SetModelFilePath("/tmp/m.vtz");
    EXPECT_TRUE(p.GetSourceIsXMLFile());
    EXPECT_EQ(p.GetModelFilePath(), "/tmp/m.vtz");
}

TEST(Player, ReportErrorRunsAnEscapedAlert)
{
    RecordingPlayer p;
    p.ReportError("Oops");
    p.ReportError("Line 3, col 4:\nbad 'x'");
    // The newline is written as a backslash followed by n, and each single quote gets a backslash,
    // so the text fits inside the single-quoted alert.
    EXPECT_EQ(p.Texts("ExecScript"), (std::vector<std::string>{"alert('Oops')", "alert('Line 3, col 4:\\nbad \\'x\\'')"}));
}

TEST(Player, KeyEventsRunSceneThenSolidsInOneScript)
{
    RecordingPlayer p;
    // Without a scene the key is not handled and nothing runs.
    EXPECT_FALSE(p.OnKeyDown(65, 'a'));
    EXPECT_TRUE(p.calls.empty());

    auto scene = std::make_unique<KeyScene>();
    scene->AddSolid(std::make_unique<KeySolid>("first", scene.get()));
    scene->AddSolid(std::make_unique<KeySolid>("second", scene.get()));
    p.ReplaceScene(std::move(scene));

    EXPECT_TRUE(p.OnKeyDown(65, 'a'));
    EXPECT_TRUE(p.OnKeyUp(37, -1));
    // Key down is type 9 with 'a' = 97, and key up is type 8. Each event runs the scene's text,
    // then first's, then second's, as one script.
    EXPECT_EQ(p.Texts("ExecScript"),
              (std::vector<std::string>{"scene(9,65,97);first(9);second(9);", "scene(8,37,-1);first(8);second(8);"}));
}

TEST(Player, KeyWithoutEventsRunsTheEmptyText)
{
    RecordingPlayer p;
    p.ReplaceScene(std::make_unique<SilentScene>());
    // The key counts as handled even with no script text: exactly one ExecScript call is made,
    // with empty text.
    EXPECT_TRUE(p.OnKeyDown(13, -1));
    ASSERT_EQ(p.calls.size(), 1u);
    EXPECT_EQ(p.calls[0].text, "");
}

TEST(Player, PendingScriptKeepsFailedTexts)
{
    RecordingPlayer p;
    // failScripts makes ExecScript fail, so the text stays pending until it is cleared.
    p.failScripts = true;
    p.ExecScript("a()");
    EXPECT_TRUE(p.GetScriptFailed());
    EXPECT_EQ(p.GetPendingScript(), "a()");
    p.ClearPendingScript();
    EXPECT_EQ(p.GetPendingScript(), "");
}
