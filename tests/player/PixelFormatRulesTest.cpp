/*
 * Tests the pixel format rules on hand-built Windows PIXELFORMATDESCRIPTORs. pixel_format_choose
 * returns the 1-based index of the best qualifying format, or 0 if none qualifies.
 * pixel_format_fallback_request builds a fixed request, and pixel_format_level maps a channel
 * field to a level from 0 to 255. pixel_format_build_palette fills a LOGPALETTE for palette
 * formats and returns false for the rest.
 */
#include <gtest/gtest.h>

#include <vector>

#include "player/PixelFormatRules.h"

namespace {

// Flags every qualifying format needs: drawing to a window, OpenGL support and double buffering.
constexpr DWORD kWindowGL = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;

// Builds an RGBA format with the given colour, depth and stencil bits. extra is ORed into flags,
// so passing flags replaces the default set.
PIXELFORMATDESCRIPTOR format(int colour, int depth, int stencil, DWORD extra = 0, DWORD flags = kWindowGL)
{
    PIXELFORMATDESCRIPTOR f{};
    f.nSize = sizeof f;
    f.nVersion = 1;
    f.dwFlags = flags | extra;
    f.iPixelType = PFD_TYPE_RGBA;
    f.cColorBits = BYTE(colour);
    f.cDepthBits = BYTE(depth);
    f.cStencilBits = BYTE(stencil);
    return f;
}

// An 8-bit palette format: bits 0 to 2 of an index give red, bits 3 to 5 give green, and bits 6
// and 7 give blue.
PIXELFORMATDESCRIPTOR palette332()
{
    PIXELFORMATDESCRIPTOR f = format(8, 16, 0, PFD_NEED_PALETTE);
    f.cRedBits = 3;
    f.cRedShift = 0;
    f.cGreenBits = 3;
    f.cGreenShift = 3;
    f.cBlueBits = 2;
    f.cBlueShift = 6;
    return f;
}

} // namespace

TEST(PixelFormatRules, ChoosesTheBestQualifyingFormat)
{
    constexpr DWORD generic = PFD_GENERIC_FORMAT;
    constexpr DWORD genericAccelerated = PFD_GENERIC_FORMAT | PFD_GENERIC_ACCELERATED;
    PIXELFORMATDESCRIPTOR colourIndex = format(32, 24, 8);
    colourIndex.iPixelType = PFD_TYPE_COLORINDEX;
    struct Case {
        const char* what;
        std::vector<PIXELFORMATDESCRIPTOR> formats;
        // The 1-based index of the expected choice, or 0 when no format qualifies.
        int chosen;
    } cases[] = {
        {"all generic: the best generic", {format(16, 16, 0, generic), format(24, 16, 0, generic)}, 2},
        {"an accelerated format rules out generic ones",
         {format(32, 32, 8, generic), format(16, 16, 8), format(24, 24, 8, generic)}, 2},
        {"generic-accelerated counts as accelerated",
         {format(16, 16, 8, genericAccelerated), format(32, 24, 8, generic)}, 1},
        {"more colour bits win", {format(16, 32, 8), format(24, 16, 0)}, 2},
        {"then more depth bits", {format(24, 16, 8), format(24, 24, 0)}, 2},
        {"then stencil bits", {format(24, 24, 0), format(24, 24, 8)}, 2},
        {"a full tie keeps the lower index", {format(24, 24, 8), format(24, 24, 8)}, 1},
        {"single-buffered, depthless, colour-index and bitmap formats do not qualify",
         {format(32, 24, 8, 0, PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL), format(32, 0, 8), colourIndex,
          format(32, 24, 8, 0, PFD_DRAW_TO_BITMAP | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER), format(16, 16, 0)},
         5},
        {"nothing usable", {format(32, 0, 8)}, 0},
        {"no formats", {}, 0},
    };
    // The cases give the rule order. Any accelerated format, generic-accelerated included,
    // excludes generic ones. After that come more colour bits, then more depth bits, then more
    // stencil bits, and a full tie keeps the earlier format. In the non-qualifying case only the
    // fifth format, format(16, 16, 0), passes.
    for (const Case& c : cases)
        EXPECT_EQ(pixel_format_choose(c.formats), c.chosen) << c.what;
}

TEST(PixelFormatRules, StencilOnlyMattersForAccelerationWhenSomeFormatHasIt)
{
    // A double-buffered stencil format exists (generic), so only accelerated formats with stencil
    // bits make the generic ones drop out; the accelerated one without stencil does not.
    std::vector<PIXELFORMATDESCRIPTOR> formats = {format(16, 16, 0), format(32, 24, 8, PFD_GENERIC_FORMAT)};
    // Index 2, the generic format, wins even though format 1 is not generic.
    EXPECT_EQ(pixel_format_choose(formats), 2);
}

TEST(PixelFormatRules, FallbackRequest)
{
    // nSize 40 is sizeof PIXELFORMATDESCRIPTOR. The request asks for 24 colour, 32 depth and 8
    // stencil bits, and the red, alpha and accumulation counts must all be zero.
    const PIXELFORMATDESCRIPTOR r = pixel_format_fallback_request();
    EXPECT_EQ(r.nSize, 40);
    EXPECT_EQ(r.nVersion, 1);
    EXPECT_EQ(r.dwFlags, 0x25u);
    EXPECT_EQ(r.cColorBits, 24);
    EXPECT_EQ(r.cDepthBits, 32);
    EXPECT_EQ(r.cStencilBits, 8);
    EXPECT_EQ(r.cRedBits + r.cAlphaBits + r.cAccumBits, 0);
}

TEST(PixelFormatRules, ChannelLevels)
{
    // Levels are k * 255 / (2^bits - 1) rounded to the nearest value. With 3 bits, 3 * 255 / 7 =
    // 109.3 gives 109, and 4 * 255 / 7 = 145.7 gives 146.
    const int two[] = {0, 85, 170, 255};
    const int three[] = {0, 36, 73, 109, 146, 182, 219, 255};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(pixel_format_level(k << 3, 2, 3), two[k]);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(pixel_format_level(k, 3, 0), three[k]);
    // With a single bit, the value 1 is the full level 255.
    EXPECT_EQ(pixel_format_level(1, 1, 0), 255);
    EXPECT_EQ(pixel_format_level(0xff, 4, 0), 0); // only 1 to 3 bits make levels
}

TEST(PixelFormatRules, PaletteOf332FormatHoldsTheStaticColours)
{
    LOGPALETTE palette{};
    // A 256-entry palette for the 8-bit format, in which some entries are replaced by fixed
    // colours, as checked at 173 and 236.
    ASSERT_TRUE(pixel_format_build_palette(palette332(), palette));
    EXPECT_EQ(palette.palVersion, 0x300);
    EXPECT_EQ(palette.palNumEntries, 256);
    const PALETTEENTRY& grey = palette.palPalEntry[173];
    EXPECT_EQ(grey.peRed, 192);
    EXPECT_EQ(grey.peGreen, 192);
    EXPECT_EQ(grey.peBlue, 192);
    EXPECT_EQ(palette.palPalEntry[236].peBlue, 240);
    // Entries not replaced follow the channel levels: 255 = red 7, green 7, blue 3.
    const PALETTEENTRY& white = palette.palPalEntry[255];
    EXPECT_EQ(white.peRed, 255);
    EXPECT_EQ(white.peGreen, 255);
    EXPECT_EQ(white.peBlue, 255);
    // 0x47 is 0b01000111. Red 7 gives 255, green (0x47 >> 3) & 7 is 0, and blue 0x47 >> 6 is 1,
    // which gives 85.
    EXPECT_EQ(palette.palPalEntry[0x47].peRed, 255); // red 7, green 0, blue 1
    EXPECT_EQ(palette.palPalEntry[0x47].peBlue, 85);
}

TEST(PixelFormatRules, OtherLayoutsKeepTheirLevelsAndTrueColourNeedsNoPalette)
{
    PIXELFORMATDESCRIPTOR bgr = palette332();
    bgr.cRedShift = 5;
    // Red at shift 5 and blue at shift 0 form a layout other than 3-3-2, and there entry 173 keeps
    // its channel level instead of the fixed grey.
    bgr.cBlueShift = 0;
    LOGPALETTE palette{};
    ASSERT_TRUE(pixel_format_build_palette(bgr, palette));
    EXPECT_NE(palette.palPalEntry[173].peGreen, 192);

    PIXELFORMATDESCRIPTOR four = palette332();
    four.cColorBits = 4;
    ASSERT_TRUE(pixel_format_build_palette(four, palette));
    // With 4 colour bits the palette has 2^4 = 16 entries.
    EXPECT_EQ(palette.palNumEntries, 16);

    LOGPALETTE untouched{};
    EXPECT_FALSE(pixel_format_build_palette(format(24, 24, 8), untouched));
    // A true-colour format returns false and leaves the palette untouched.
    EXPECT_EQ(untouched.palNumEntries, 0);
    // A format that claims a palette with more colour bits than a palette holds gets none.
    EXPECT_FALSE(pixel_format_build_palette(format(24, 24, 8, PFD_NEED_PALETTE), untouched));
}
