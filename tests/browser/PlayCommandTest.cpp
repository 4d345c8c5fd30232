#include <gtest/gtest.h>

#include <string>

#include "BrowserPage.h"

namespace {

// The README's play command after its build step: scripts/play.sh with the vantri-browser of
// this build, on a machine without a display.
class PlayCommandTest : public BrowserPageTest {
protected:
    CommandResult Play(const std::string& scene, const std::string& options)
    {
        return run_command("env -u DISPLAY VANTRI_SNAPSHOTS='" + Folder() + "' '" VT_SOURCE_DIR "/scripts/play.sh' '" +
                          std::string(VT_BROWSER_PATH) + "' '" + scene + "' " + options);
    }
};

TEST_F(PlayCommandTest, HeadlessPlayWritesAPngOfTheSceneAndSaysWhere)
{
    CommandResult r = Play(VT_SOURCE_DIR "/examples/bounce.xml", "--time 1500 --size 160x120");
    const std::string png = Path("bounce.png");
    Track("bounce.png");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("the last frame is in " + png), std::string::npos) << r.output;
    // The page's script ran: the ball hit the block and the page said so.
    EXPECT_NE(r.output.find("console: hit 1"), std::string::npos) << r.output;
    PngPixels pixels;
    ASSERT_TRUE(pixels.Read(png));
    EXPECT_EQ(pixels.width, 160);
    EXPECT_EQ(pixels.height, 120);
    // The block and the ball cover a good part of the frame.
    EXPECT_GT(pixels.CountOtherThanCorner(), 160 * 120 / 10);
}

TEST_F(PlayCommandTest, MissingSceneOrBadOptionFailsWithAMessage)
{
    CommandResult missing = Play(Path("missing.xml"), "--time 100");
    EXPECT_NE(missing.exitCode, 0);
    EXPECT_NE(missing.output.find("missing.xml"), std::string::npos) << missing.output;
    CommandResult bad = Play(VT_SOURCE_DIR "/examples/bounce.xml", "--time soon");
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.output.find("--time needs milliseconds"), std::string::npos) << bad.output;
}

} // namespace
