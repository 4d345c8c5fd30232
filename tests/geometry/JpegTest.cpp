#include <gtest/gtest.h>

#include "geometry/images/JpegImage.h"
#include "geometry/images/JpegTrace.h"
#include "support/ImageBudgetLimit.h"
#include "support/JpegMaker.h"
#include "support/ModelFixtures.h"

namespace {

// Two colour halves: left red, right blue.
std::vector<unsigned char> halves(int w, int h)
{
    return jpeg_make_rgb(w, h, [w](int x, int) { return x < w / 2 ? JpegPixel{255, 0, 0} : JpegPixel{0, 0, 255}; });
}

} // namespace

TEST(JpegImage, LoadsAColourFile)
{
    CTempDir dir;
    const std::string path = dir.Path("red.jpg");
    ASSERT_TRUE(write_bytes(path, jpeg_make_solid(16, 8, {250, 10, 10})));
    int w = 0, h = 0, c = 0;
    ImagePixels px;
    ASSERT_EQ(jpeg_load_file(path, w, h, c, px), 1);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 8);
    EXPECT_EQ(c, 3);
    EXPECT_NEAR(px[0], 250, 3);
    EXPECT_NEAR(px[3 * 16 * 8 - 1], 10, 3);
}

TEST(JpegImage, GreyscaleComesOutGrey)
{
    CTempDir dir;
    const std::string path = dir.Path("grey.jpg");
    ASSERT_TRUE(write_bytes(path, jpeg_make_grey(8, 8, 128)));
    int w = 0, h = 0, c = 0;
    ImagePixels px;
    ASSERT_EQ(jpeg_load_file(path, w, h, c, px), 1);
    EXPECT_EQ(c, 3);
    for (int i = 0; i < 8 * 8 * 3; ++i)
        EXPECT_NEAR(px[std::size_t(i)], 128, 2) << i;

    const std::vector<unsigned char> grey = jpeg_make_grey(4, 4, 60);
    ASSERT_EQ(jpeg_decode_memory(grey.data(), grey.size(), px, 4, 4, 4), 1);
    EXPECT_NEAR(px[0], 60, 2);
    EXPECT_EQ(px[3], 0);
}

TEST(JpegImage, MissingOrCorruptFilesFailCleanly)
{
    CTempDir dir;
    int w = 0, h = 0, c = 0;
    ImagePixels px;
    EXPECT_EQ(jpeg_load_file(dir.Path("none.jpg"), w, h, c, px), 0);
    std::vector<unsigned char> jpeg = jpeg_make_solid(16, 16, {1, 2, 3});
    const std::string cut = dir.Path("cut.jpg");
    ASSERT_TRUE(write_bytes(cut, std::vector<unsigned char>(jpeg.begin(), jpeg.begin() + 20)));
    EXPECT_EQ(jpeg_load_file(cut, w, h, c, px), 0);
    const std::string junk = dir.Path("junk.jpg");
    ASSERT_TRUE(write_bytes(junk, {1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(jpeg_load_file(junk, w, h, c, px), 0);
    EXPECT_EQ(px, nullptr);
}

TEST(JpegImage, DeclaredSizeGovernsTheBuffer)
{
    const std::vector<unsigned char> jpeg = halves(8, 2);
    ImagePixels px;
    // Four bytes a pixel: the fourth stays 0.
    ASSERT_EQ(jpeg_decode_memory(jpeg.data(), jpeg.size(), px, 8, 2, 4), 1);
    EXPECT_GT(px[0], 200);
    EXPECT_EQ(px[3], 0);
    EXPECT_GT(px[4 * 7 + 2], 200); // pixel 7 is blue

    // Declared larger than the image: the rest stays zero.
    ASSERT_EQ(jpeg_decode_memory(jpeg.data(), jpeg.size(), px, 8, 4, 3), 1);
    EXPECT_GT(px[0], 200);
    for (int i = 8 * 2 * 3; i < 8 * 4 * 3; ++i)
        EXPECT_EQ(px[std::size_t(i)], 0);

    // Declared smaller: the image's pixels fill it in order (row 0 of the image is 8 pixels).
    ASSERT_EQ(jpeg_decode_memory(jpeg.data(), jpeg.size(), px, 2, 3, 3), 1);
    EXPECT_GT(px[0], 200);          // pixel 0: red
    EXPECT_GT(px[5 * 3 + 2], 200);  // pixel 5: blue (x = 5 of row 0)
}

TEST(JpegImage, CorruptDataAndOversizedHeadersFailOnlyTheImage)
{
    std::vector<unsigned char> jpeg = jpeg_make_solid(16, 16, {9, 9, 9});
    ImagePixels px;
    // Every cut and a few byte changes: decoding returns, whatever it answers.
    for (std::size_t n = 0; n < jpeg.size(); n += 7)
        jpeg_decode_memory(jpeg.data(), n, px, 16, 16, 3);
    for (std::size_t i = 0; i < jpeg.size(); i += 5) {
        std::vector<unsigned char> bad = jpeg;
        bad[i] ^= 0xa5;
        jpeg_decode_memory(bad.data(), bad.size(), px, 16, 16, 3);
    }
    // A frame header claiming 65000 x 65000 pixels is refused before decoding.
    for (std::size_t i = 0; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xff && jpeg[i + 1] == 0xc0) {
            jpeg[i + 5] = jpeg[i + 7] = 0xfd;
            jpeg[i + 6] = jpeg[i + 8] = 0xe8;
        }
    EXPECT_EQ(jpeg_decode_memory(jpeg.data(), jpeg.size(), px, 16, 16, 3), 0);
    // Declared sizes beyond the caps are refused.
    EXPECT_EQ(jpeg_decode_memory(jpeg.data(), jpeg.size(), px, 100000, 1, 3), JPEG_BAD_SIZE);
    EXPECT_EQ(jpeg_decode_memory(jpeg.data(), jpeg.size(), px, 0, 1, 3), JPEG_BAD_SIZE);
}

TEST(JpegImage, FileLoaderTracesFiveLinesThroughTheInstalledSinkOnly)
{
    CTempDir dir;
    const std::string path = dir.Path("red.jpg");
    const std::vector<unsigned char> bytes = jpeg_make_solid(16, 8, {250, 10, 10});
    ASSERT_TRUE(write_bytes(path, bytes));
    std::vector<std::string> lines;
    int w = 0, h = 0, c = 0;
    ImagePixels px;

    // No sink: nothing is traced and nothing fails.
    ASSERT_EQ(jpeg_load_file(path, w, h, c, px), 1);

    jpeg_set_trace_sink([&](const std::string& line) { lines.push_back(line); });
    ASSERT_EQ(jpeg_load_file(path, w, h, c, px), 1);
    // Decoding from memory (embedded images) and a failed file leave no lines.
    EXPECT_EQ(jpeg_decode_memory(bytes.data(), bytes.size(), px, 16, 8, 3), 1);
    EXPECT_EQ(jpeg_load_file(dir.Path("none.jpg"), w, h, c, px), 0);
    jpeg_set_trace_sink(nullptr);
    ASSERT_EQ(jpeg_load_file(path, w, h, c, px), 1);

    const std::vector<std::string> expected = {
        "before buffer width = 16, height = 8, nbComponents = 3, row_stride = 48",
        "after imagePtr",
        "before if (cinfo.src->bytes_in_buffer)",
        "before jpeg_finish_decompress",
        "before return 1",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(w, 16);
    EXPECT_NEAR(px[0], 250, 3);
}

// An image the budget cannot afford is refused for the budget whether its pixels (a baseline
// image) or the decoder's work arrays (a progressive one keeps every coefficient) are what does
// not fit; an image that fits decodes the same either way.
TEST(JpegImage, TheBudgetRefusesBaselineAndProgressiveImagesAlike)
{
    CTempDir dir;
    const std::string baseline = dir.Path("baseline.jpg");
    const std::string progressive = dir.Path("progressive.jpg");
    const std::string small = dir.Path("small.jpg");
    ASSERT_TRUE(write_bytes(baseline, jpeg_make_solid(1536, 1536, {30, 60, 200})));
    ASSERT_TRUE(write_bytes(progressive, jpeg_make_progressive(1536, 1536, {30, 60, 200})));
    ASSERT_TRUE(write_bytes(small, jpeg_make_progressive(64, 64, {30, 60, 200})));
    CImageBudgetLimit budget(std::int64_t(2) << 20); // pixels and coefficients 6.75 MiB each
    for (const std::string& path : {baseline, progressive}) {
        SCOPED_TRACE(path);
        int w = 0, h = 0, c = 0;
        ImagePixels px;
        EXPECT_EQ(jpeg_load_file(path, w, h, c, px), JPEG_OVER_BUDGET);
        EXPECT_EQ(px, nullptr);
    }
    int w = 0, h = 0, c = 0;
    ImagePixels px;
    ASSERT_EQ(jpeg_load_file(small, w, h, c, px), JPEG_DECODED);
    EXPECT_NEAR(px[2], 200, 3);
}
