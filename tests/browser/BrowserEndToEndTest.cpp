#include <gtest/gtest.h>

#include <sys/stat.h>

#include "BrowserPage.h"
#include "platform/wgl/Wgl.h"
#include "platform/wgl/WglControl.h"
#include "platform/win32/Win32.h"

namespace {

constexpr const char* kBallScene = "<Scene id=\"world\"><Solid id=\"ball\"><GeomSphere id=\"g\"/></Solid></Scene>";

using BrowserEndToEndTest = BrowserPageTest;

TEST_F(BrowserEndToEndTest, PageScriptsReachTheNativesOfTheirOwnInstance)
{
    Write("scene.xml", kBallScene);
    CBrowser& b = Open("function report() {"
                       "  console.log(player.getAnimation() + ' ' + player2.getAnimation() + ' ' +"
                       "              player.getContextMenuNative() + ' ' + player2.getBackColor());"
                       "}"
                       "setTimeout(function() { player.setAnimation('off'); player2.setBackColor('#ff0000'); report(); }, 50);");
    ASSERT_EQ(Embed("scene.xml", {{"contextMenu", "off"}}, "player"), 0);
    ASSERT_EQ(Embed("scene.xml", {{"backColor", "#00ff00"}}, "player2"), 1);
    b.Run(200);
    EXPECT_EQ(Console(), std::vector<std::string>{"off on false #ff0000"});
    EXPECT_EQ(b.GetPendingStreamCount(), 0);
}

TEST_F(BrowserEndToEndTest, DestroyedInstanceIsNoLongerReached)
{
    Write("scene.xml", kBallScene);
    CBrowser& b = Open("");
    ASSERT_EQ(Embed("scene.xml"), 0);
    b.Run(50);
    b.DestroyEmbed(0);
    Script("player.setAnimation('off'); console.log(String(player.getAnimation()));");
    EXPECT_EQ(Console(), std::vector<std::string>{"undefined"});
}

TEST_F(BrowserEndToEndTest, SourcesOutsideThePageFolderAreRefused)
{
    CBrowser& b = Open("");
    std::string error;
    EXPECT_EQ(b.Embed("../outside.xml", {}, "player", error), -1);
    EXPECT_NE(error.find("cannot load"), std::string::npos);
    EXPECT_EQ(b.Embed("missing.xml", {}, "player", error), -1);
}

TEST_F(BrowserEndToEndTest, AlertsStatusAndTimersRunOnTheVirtualClock)
{
    CBrowser& b = Open("var n = 0; var iv = setInterval(function() { n++; }, 100);"
                       "setTimeout(\"clearInterval(iv); alert('n=' + n); window.status = 'done ' + n\", 550);");
    b.Run(1000);
    EXPECT_EQ(Lines("alert: "), std::vector<std::string>{"n=5"});
    EXPECT_EQ(Lines("status: "), std::vector<std::string>{"done 5"});
    EXPECT_EQ(b.GetStatus(), "done 5");
}

// A snapshot with no frame to read back says so and leaves no file behind.
TEST_F(BrowserEndToEndTest, SnapshotWithoutAFrameFailsAndWritesNoFile)
{
    Write("scene.xml", kBallScene);
    CBrowser& b = Open("");
    ASSERT_EQ(Embed("scene.xml"), 0);
    b.Run(50);
    // The plug-in's context is let go and cannot become current again: nothing is drawn.
    wglMakeCurrent(nullptr, nullptr);
    wgl_set_make_current_failure(true);
    std::string error;
    const std::string path = Path("none.png");
    Track("none.png");
    EXPECT_FALSE(b.WriteSnapshot(path, error));
    wgl_set_make_current_failure(false);
    EXPECT_EQ(error, "no frame could be read back for " + path);
    struct stat info;
    EXPECT_NE(::stat(path.c_str(), &info), 0) << "an empty snapshot file stayed";
}

// A plug-in window destroyed by someone else (another program on the display) ends the run as
// closing the page does, and what it showed last is the snapshot. The browser's own destroy of
// an instance leaves the run going.
TEST_F(BrowserEndToEndTest, APluginWindowDestroyedByAnotherEndsTheRunWithItsLastFrame)
{
    // A lit yellow ball that stays where it is, seen by a fixed camera.
    Write("scene.xml", "<Scene id=\"s\"><SolidCamera id=\"camera\" position=\"0 0 5\" targetPoint=\"0 0 0\" fixed=\"1\"/>"
                       "<SolidPointLight id=\"lamp\" position=\"4 8 8\" fixed=\"1\"/><Solid id=\"ball\" fixed=\"1\">"
                       "<GeomSphere id=\"g\" radius=\"1\" color=\"1 0.8 0.1\"/></Solid></Scene>");
    CBrowser& b = Open("");
    ASSERT_EQ(Embed("scene.xml"), 0);
    ASSERT_EQ(Embed("scene.xml", {}, "player2"), 1);
    EXPECT_TRUE(b.Run(200));
    b.DestroyEmbed(0);
    EXPECT_TRUE(b.Run(100)) << "the browser's own destroy ended the run";
    const int shown = Snapshot().CountOtherThanCorner();
    ASSERT_GT(shown, 100);

    DestroyWindow(b.GetPluginWindow(1));
    EXPECT_FALSE(b.Run(100)) << "the run went on without the plug-in's window";
    EXPECT_FALSE(b.Run(100));
    std::string error;
    Track("last.png");
    ASSERT_TRUE(b.WriteSnapshot(Path("last.png"), error)) << error;
    PngPixels last;
    ASSERT_TRUE(last.Read(Path("last.png")));
    EXPECT_EQ(last.CountOtherThanCorner(), shown);
}

} // namespace
