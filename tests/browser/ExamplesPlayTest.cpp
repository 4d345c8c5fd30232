#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "BrowserPage.h"
#include "support/ModelFixtures.h"

namespace {

using Rgb = std::function<bool(int r, int g, int b)>;

// What an example's comments claim, as a line of the page's log or as pixels of the PNG that the
// play command writes.
struct PixelClaim {
    const char* what;
    Rgb colour;
    int x0, y0, x1, y1; // the part of the 640 x 480 frame to look in
    int atLeast;
};
struct ExampleClaim {
    const char* scene;
    std::vector<std::string> logLines;
    std::vector<PixelClaim> pixels;
};

bool red(int r, int g, int b) { return r > 150 && g < 110 && b < 110; }
bool orange(int r, int g, int b) { return r > 150 && g > 70 && g < 170 && b < 60; }
bool yellow(int r, int g, int b) { return r > 140 && g > 120 && b < 90 && r - g < 60; }
bool green(int r, int g, int b) { return g > 110 && r < 110 && b < 110; }
bool blue(int r, int g, int b) { return b > 130 && b > r + 60 && b > g + 20; }
bool gold(int r, int g, int b) { return r > 100 && g > 60 && b < 90 && r > g && r > b + 50; }
bool brown(int r, int g, int b) { return r > 90 && g > 50 && g < 130 && b < 90 && r > g + 25; }
bool light(int r, int g, int b) { return r > 150 && g > 150 && b > 150; }
bool grey(int r, int g, int b) { return r > 60 && r < 210 && std::abs(r - g) < 15 && std::abs(r - b) < 25; }
bool spray(int r, int g, int b) { return b > 120 && g > 100 && b >= r; }
bool warm(int r, int, int b) { return r > b + 40; }

const std::vector<ExampleClaim>& claims()
{
    static const std::vector<ExampleClaim> all = {
        // Each impact calls the page, which recolours the ball; the timer event calls onTick.
        {"bounce",
         {"console: hit 1: ball touched block", "console: tick: 1 hits so far"},
         {{"ball", red, 0, 0, 640, 480, 500}}},
        // The pedestal stands there for the page to edit on a click.
        {"editing", {}, {{"pedestal", grey, 0, 0, 640, 480, 2000}}},
        // The proximity event fires on its first evaluation, before the ball comes near; the ball
        // then bumps into the post and the floor, and the clock ticks.
        {"events",
         {"console: ball crossed the circle around post", "console: ball bumped into floor", "console: clock: clock"},
         {{"ball", orange, 0, 0, 640, 480, 300}, {"post", green, 0, 0, 640, 480, 300}}},
        // The spring holds the weight under the hook (it does not fall out of the frame); the top
        // stands where it was put.
        {"forces", {}, {{"weight", red, 0, 0, 320, 300, 100}, {"top", yellow, 0, 0, 640, 480, 300}}},
        // Every geometry is drawn in its colour.
        {"geometry",
         {},
         {{"cube", red, 0, 0, 640, 480, 1500},
          {"block", orange, 0, 0, 640, 480, 1000},
          {"cone", yellow, 0, 0, 640, 480, 800},
          {"cylinder", green, 0, 0, 640, 480, 1000},
          {"sphere", blue, 0, 0, 640, 480, 500}}},
        // The bead has slid down the pole and rests on the foot; it is no longer at the top.
        {"links", {}, {{"bead at the foot", blue, 280, 270, 360, 330, 60}}},
        // The fountain sprays; the column's width changes with height (checked below as well).
        {"particles", {}, {{"spray", spray, 0, 0, 320, 480, 150}, {"column", gold, 320, 0, 640, 480, 3000}}},
        // The ball that falls out at the bottom comes back in at the top: after five seconds it is
        // still in the box.
        {"settings", {}, {{"ball", warm, 0, 0, 640, 480, 200}}},
        // The table holds the box and the ball.
        {"solids", {}, {{"ball", red, 0, 0, 640, 480, 500}, {"box", blue, 0, 0, 640, 480, 1000}}},
        // Every volume collides with the ground: none has fallen through it.
        {"volumes",
         {},
         {{"crate", brown, 0, 0, 640, 480, 500},
          {"marble", blue, 0, 0, 640, 480, 300},
          {"can", light, 0, 0, 640, 480, 200},
          {"cone", yellow, 0, 0, 640, 480, 500}}},
    };
    return all;
}

int count(const PngPixels& png, const PixelClaim& claim)
{
    int n = 0;
    for (int y = claim.y0; y < std::min(claim.y1, png.height); ++y)
        for (int x = claim.x0; x < std::min(claim.x1, png.width); ++x) {
            const std::uint8_t* p = png.At(x, y);
            n += claim.colour(p[0], p[1], p[2]);
        }
    return n;
}

// The examples as ./run.sh plays them without a display: scripts/play.sh with its defaults
// (five seconds, 640 x 480, the page beside the scene).
class ExamplesPlayTest : public BrowserPageTest {
protected:
    CommandResult Play(const std::string& scene)
    {
        Track(scene + ".png");
        return run_command("timeout 120 env -u DISPLAY VANTRI_SNAPSHOTS='" + Folder() + "' '" VT_SOURCE_DIR
                           "/scripts/play.sh' '" VT_BROWSER_PATH "' '" VT_SOURCE_DIR "/examples/" + scene + ".xml'");
    }
};

TEST_F(ExamplesPlayTest, EveryExampleShowsWhatItsCommentsSay)
{
    for (const ExampleClaim& claim : claims()) {
        CommandResult r = Play(claim.scene);
        ASSERT_EQ(r.exitCode, 0) << claim.scene << ": " << r.output;
        EXPECT_EQ(r.output.find("error"), std::string::npos) << claim.scene << ": " << r.output;
        for (const std::string& line : claim.logLines)
            EXPECT_NE(r.output.find(line), std::string::npos) << claim.scene << ": " << line << "\n" << r.output;
        PngPixels png;
        ASSERT_TRUE(png.Read(Path(std::string(claim.scene) + ".png"))) << claim.scene;
        ASSERT_EQ(png.width, 640);
        for (const PixelClaim& p : claim.pixels)
            EXPECT_GE(count(png, p), p.atLeast) << claim.scene << ": " << p.what;
        if (std::string(claim.scene) == "events") {
            // The first evaluation's call comes before anything else the page logs.
            const std::string near = "console: ball crossed the circle around post";
            EXPECT_EQ(r.output.compare(r.output.find("console: "), near.size(), near), 0) << r.output;
        }
        if (std::string(claim.scene) == "particles") {
            // The deformer makes the column swell and narrow: its width changes from row to row,
            // where an undeformed cylinder would keep it within a pixel or two.
            std::vector<int> widths;
            for (int y = 0; y < png.height; ++y) {
                int w = count(png, {"row", gold, 320, y, 640, y + 1, 0});
                if (w > 10)
                    widths.push_back(w);
            }
            ASSERT_GT(widths.size(), 60u);
            const auto inner = std::vector<int>(widths.begin() + 10, widths.end() - 10);
            const auto [lo, hi] = std::minmax_element(inner.begin(), inner.end());
            EXPECT_GT(*hi - *lo, 12) << "widths from " << *lo << " to " << *hi;
        }
    }
}

// examples/column.vtz is the column that the test writer makes (column_model), so what the file
// holds is written down in code. VT_WRITE_EXAMPLE_MODELS=1 writes the file anew from the code.
TEST(ExampleModelsTest, TheColumnModelIsTheWritersColumn)
{
    if (std::getenv("VT_WRITE_EXAMPLE_MODELS")) {
        const std::vector<unsigned char> gz = CQemWriter::Gzip(column_model());
        FILE* out = std::fopen(VT_SOURCE_DIR "/examples/column.vtz", "wb");
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(std::fwrite(gz.data(), 1, gz.size(), out), gz.size());
        std::fclose(out);
    }
    gzFile file = ::gzopen(VT_SOURCE_DIR "/examples/column.vtz", "rb");
    ASSERT_NE(file, nullptr);
    std::vector<unsigned char> bytes;
    unsigned char buffer[4096];
    for (int n; (n = ::gzread(file, buffer, sizeof buffer)) > 0;)
        bytes.insert(bytes.end(), buffer, buffer + n);
    ::gzclose(file);
    EXPECT_EQ(bytes, column_model());
}

} // namespace
