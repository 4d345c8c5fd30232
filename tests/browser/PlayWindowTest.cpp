#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "BrowserPage.h"

namespace {

// The play command where a display is available (this program runs under a virtual X server):
// the scene plays in a window, on real time.
using PlayWindowTest = BrowserPageTest;

TEST_F(PlayWindowTest, WithADisplayTheScenePlaysInAWindow)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display (xvfb-run is missing)";
    Track("window.png");
    // The X connection's teardown unloads the GL driver, whose own losses LeakSanitizer can then
    // no longer tell from ours; the headless runs check for leaks.
    CommandResult r = run_command("ASAN_OPTIONS=detect_leaks=0 VANTRI_HEADLESS= '" VT_SOURCE_DIR "/scripts/play.sh' '" +
                                  std::string(VT_BROWSER_PATH) + "' '" VT_SOURCE_DIR "/examples/bounce.xml' " +
                                  "--time 1500 --size 200x150 --snapshot '" + Path("window.png") + "'");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("No display"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("no display could be opened"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("console: hit 1"), std::string::npos) << r.output;
    PngPixels pixels;
    ASSERT_TRUE(pixels.Read(Path("window.png")));
    EXPECT_EQ(pixels.width, 200);
    EXPECT_GT(pixels.CountOtherThanCorner(), 200 * 150 / 10);
}

} // namespace
