#include <gtest/gtest.h>

#include <string>

#include "BrowserPage.h"
#include "support/JpegMaker.h"

namespace {

using ImageBudgetCommandTest = BrowserPageTest;

// The budget of a process is set from its environment: vantri-browser with a budget of 1 MiB
// refuses a 1024 x 1024 texture (3 MiB decoded) as a failed image, plays the scene all the same and
// fails the run naming the image and the budget; with 64 MiB the image is used.
TEST_F(ImageBudgetCommandTest, EnvironmentSetsTheImageBudgetOfTheProcess)
{
    WriteBytes("big.jpg", jpeg_make_solid(1024, 1024, {30, 60, 200}));
    Write("scene.xml", R"(<Scene id="world"><SolidCamera id="camera" position="0 0 5" targetPoint="0 0 0" fixed="1"/>
  <Solid id="globe" fixed="1"><GeomSphere id="g" radius="1"><EnvMap id="sky" url="big.jpg"/></GeomSphere></Solid>
</Scene>)");
    const std::string snapshot = Path("out.png");
    Track("out.png");
    for (const auto& [mib, refused] : {std::pair{"1", true}, std::pair{"64", false}}) {
        CommandResult r = run_command(std::string("env -u DISPLAY VANTRI_IMAGE_BUDGET_MB=") + mib + " '" VT_BROWSER_PATH
                                      "' --headless --time 200 --log --snapshot '" + snapshot + "' '" +
                                      Path("scene.xml") + "'");
        ASSERT_EQ(r.exitCode, refused ? 1 : 0) << r.output;
        EXPECT_EQ(r.output.find("alert: Error while downloading file: big.jpg") != std::string::npos, refused)
            << mib << ": " << r.output;
        EXPECT_EQ(r.output.find("vantri-browser: big.jpg: the image budget of 1 MiB cannot afford it") !=
                      std::string::npos,
                  refused)
            << mib << ": " << r.output;
        PngPixels pixels;
        ASSERT_TRUE(pixels.Read(snapshot));
        EXPECT_GT(pixels.CountOtherThanCorner(), 100) << mib; // the globe is drawn either way
    }
}

} // namespace
