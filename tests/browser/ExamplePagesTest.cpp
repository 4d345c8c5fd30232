#include <gtest/gtest.h>

#include "BrowserPage.h"
#include "platform/win32/HeadlessControl.h"

namespace {

// An example scene with its page script, played from the examples folder as a user plays it.
class ExamplePagesTest : public BrowserPageTest {
protected:
    // examples/NAME.xml embedded as "player" with examples/NAME.js as the page script.
    void PlayExample(const std::string& name)
    {
        BrowserConfig config;
        config.pageScript = VT_SOURCE_DIR "/examples/" + name + ".js";
        config.baseFolder = VT_SOURCE_DIR "/examples";
        config.width = 160;
        config.height = 120;
        config.headless = true;
        browser = std::make_unique<CBrowser>(config);
        std::string error;
        ASSERT_TRUE(browser->Open(error)) << error;
        ASSERT_GE(browser->Embed(name + ".xml", {}, "player", error), 0) << error;
    }

    // A left click in the plug-in's window.
    void Click(int x, int y)
    {
        headless_pump();
        HWND window = browser->GetPluginWindow(0);
        headless_mouse_down(window, HeadlessButton::Left, x, y);
        headless_mouse_up(window, HeadlessButton::Left, x, y);
    }
};

// examples/bounce.xml with its page: the scene calls the page, and the page drives the scene.
TEST_F(ExamplePagesTest, BouncePageRecoloursTheBallOnImpactAndShowsWhereAClickFoundIt)
{
    ASSERT_NO_FATAL_FAILURE(PlayExample("bounce"));
    browser->Run(40);

    // The ball still hangs near its start, in the upper middle of the window.
    Click(80, 25);
    ASSERT_FALSE(Lines("status: ball clicked at 80,25; it is at ").empty()) << browser->GetStatus();

    browser->Run(1500);
    EXPECT_FALSE(Lines("console: hit 1: ball touched block").empty());
    Script("console.log(player.VTGetAttribute('ballShape', 'color'));");
    EXPECT_EQ(Console().back(), "0.200000 0.500000 1.000000");
    EXPECT_TRUE(browser->GetScriptErrors().empty());
}

// examples/events.xml with its page: the ball (stiffness 1, so every bounce is as high as its
// fall) bounces on the floor four times in seven seconds and hits the post once; the page hears
// each impact once.
TEST_F(ExamplePagesTest, EventsPageHearsEveryImpactOnce)
{
    ASSERT_NO_FATAL_FAILURE(PlayExample("events"));
    browser->Run(7000);

    int floor = 0, post = 0;
    for (const std::string& line : Console()) {
        floor += line == "ball bumped into floor";
        post += line == "ball bumped into post";
    }
    EXPECT_EQ(floor, 4);
    EXPECT_EQ(post, 1);
    EXPECT_TRUE(browser->GetScriptErrors().empty());
}

// examples/editing.xml with its page: a click on the pedestal counts the visit in an ExtraParam
// and, the first time, builds a statue on it.
TEST_F(ExamplePagesTest, EditingPageBuildsAStatueOnTheFirstClick)
{
    ASSERT_NO_FATAL_FAILURE(PlayExample("editing"));
    browser->Run(100);
    const int before = Snapshot().CountOtherThanCorner();

    // The pedestal's front face, below the middle of the window.
    Click(80, 77);
    browser->Run(100);
    EXPECT_EQ(Console(), std::vector<std::string>{"A pedestal\nwaiting for a statue (visit 1)"});
    Script("console.log(player.VTGetAttribute('statue', 'position'));");
    EXPECT_EQ(Console().back(), "0.000000 0.500000 0.000000");
    // The statue stands on the pedestal in the frame.
    EXPECT_GT(Snapshot().CountOtherThanCorner(), before + 80);
    EXPECT_TRUE(browser->GetScriptErrors().empty());
}

} // namespace
