/*
 * Picks the window's OpenGL pixel format and builds its logical palette as pure functions over
 * descriptors. pixel_format_choose filters and ranks a display's formats.
 * pixel_format_fallback_request gives the request used when none qualifies.
 * pixel_format_build_palette fills each entry from pixel_format_level and, on a 3-3-2 layout,
 * overwrites fixed entries from kStaticColors. Nothing here calls Windows or keeps state.
 */
#include "player/PixelFormatRules.h"

#include <cmath>

namespace {

bool has(const PIXELFORMATDESCRIPTOR& f, DWORD flags)
{
    // Every bit of flags must be set; asking for three flags fails when any one of them is clear.
    return (f.dwFlags & flags) == flags;
}

bool double_buffered(const PIXELFORMATDESCRIPTOR& f)
{
    return has(f, PFD_DOUBLEBUFFER);
}

bool accelerated(const PIXELFORMATDESCRIPTOR& f)
{
    // A format not marked generic counts as accelerated; a generic one counts only when it is also
    // marked generic-accelerated.
    return !has(f, PFD_GENERIC_FORMAT) || has(f, PFD_GENERIC_ACCELERATED);
}

// The colours Windows keeps in the system palette of an 8-bit display.
struct StaticColor {
    // Palette index that this colour overwrites.
    int entry;
    BYTE red, green, blue;
};

// Applied in order by pixel_format_build_palette, each writing the listed red, green and blue into
// its entry index.
constexpr StaticColor kStaticColors[] = {
    {3, 128, 0, 0},       {24, 0, 128, 0},      {27, 128, 128, 0},    {64, 0, 0, 128},
    {67, 128, 0, 128},    {88, 0, 128, 128},    {173, 192, 192, 192}, {181, 192, 220, 192},
    {236, 166, 202, 240}, {247, 255, 251, 240}, {164, 160, 160, 164}, {91, 128, 128, 128},
};

} // namespace

int pixel_format_choose(const std::vector<PIXELFORMATDESCRIPTOR>& formats)
{
    // Whether any double-buffered format has stencil bits; when one does, only formats with
    // stencil bits count toward anyAccelerated.
    bool stencil = false;
    for (const auto& f : formats)
        stencil = stencil || (double_buffered(f) && f.cStencilBits > 0);
    bool anyAccelerated = false;
    // E.g. a generic unaccelerated 24-bit format and an accelerated 16-bit one: the flag is set,
    // the first is skipped below, and the second is chosen despite fewer colour bits.
    for (const auto& f : formats)
        anyAccelerated = anyAccelerated || (double_buffered(f) && accelerated(f) && (!stencil || f.cStencilBits > 0));

    // Stays 0 when no format passes the filter; otherwise it holds the 1-based index of chosen.
    int best = 0;
    const PIXELFORMATDESCRIPTOR* chosen = nullptr;
    for (std::size_t i = 0; i < formats.size(); ++i) {
        const PIXELFORMATDESCRIPTOR& f = formats[i];
        // Required: RGBA pixels, OpenGL support, drawing to a window, double buffering and some
        // depth bits.
        if (f.iPixelType != PFD_TYPE_RGBA || !has(f, PFD_SUPPORT_OPENGL | PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER) ||
            f.cDepthBits == 0)
            continue;
        // Once any acceptable format is accelerated, generic unaccelerated ones are dropped
        // whatever their bit counts.
        if (anyAccelerated && !accelerated(f))
            continue;
        // Only strict comparisons, so on a full tie the format met first stays chosen.
        bool better = !chosen || f.cColorBits > chosen->cColorBits ||
                      (f.cColorBits == chosen->cColorBits &&
                       (f.cDepthBits > chosen->cDepthBits ||
                        (f.cDepthBits == chosen->cDepthBits && f.cStencilBits > chosen->cStencilBits)));
        if (better) {
            chosen = &f;
            // Windows numbers formats from 1, so list element 0 is format 1.
            best = int(i) + 1;
        }
    }
    return best;
}

PIXELFORMATDESCRIPTOR pixel_format_fallback_request()
{
    PIXELFORMATDESCRIPTOR request{};
    // nSize and nVersion 1 are the header fields Windows expects set in a descriptor request.
    request.nSize = sizeof request;
    request.nVersion = 1;
    request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    request.iPixelType = PFD_TYPE_RGBA;
    request.cColorBits = 24;
    request.cDepthBits = 32;
    request.cStencilBits = 8;
    return request;
}

bool pixel_format_needs_palette(const PIXELFORMATDESCRIPTOR& format)
{
    return has(format, PFD_NEED_PALETTE);
}

int pixel_format_level(int i, int bits, int shift)
{
    // Out-of-range bits or shift give 0, which also keeps the shift and mask below well defined.
    if (bits < 1 || bits > 3 || shift < 0 || shift > 30)
        return 0;
    // E.g. bits 3, shift 3, i 46: top is 7, k is (46 >> 3) & 7 = 5, and 5 * 255 / 7 = 182.1 rounds
    // to 182; a 2-bit channel maps levels 0..3 to 0, 85, 170, 255.
    const int top = (1 << bits) - 1;
    const int k = (i >> shift) & top;
    return int(std::lround(double(k) * 255.0 / double(top)));
}

bool pixel_format_build_palette(const PIXELFORMATDESCRIPTOR& format, LOGPALETTE& palette)
{
    // A logical palette holds at most 256 entries; a format claiming more colour bits is not a
    // palette format whatever its flags say.
    if (!pixel_format_needs_palette(format) || format.cColorBits < 1 || format.cColorBits > 8)
        return false;
    // E.g. 8 colour bits give 256 entries; the caller's palette needs room for that many, not just
    // the single entry LOGPALETTE declares.
    const int count = 1 << format.cColorBits;
    // 0x300 is the palette version Windows expects.
    palette.palVersion = 0x300;
    palette.palNumEntries = WORD(count);
    for (int i = 0; i < count; ++i) {
        PALETTEENTRY& e = palette.palPalEntry[i];
        e.peRed = BYTE(pixel_format_level(i, format.cRedBits, format.cRedShift));
        e.peGreen = BYTE(pixel_format_level(i, format.cGreenBits, format.cGreenShift));
        e.peBlue = BYTE(pixel_format_level(i, format.cBlueBits, format.cBlueShift));
        // Flags 0 mark an ordinary entry.
        e.peFlags = 0;
    }
    // Only the exact 3-3-2 layout, with red lowest and blue highest, gets the static colours;
    // other layouts keep the computed levels in every entry.
    if (format.cColorBits == 8 && format.cRedBits == 3 && format.cRedShift == 0 && format.cGreenBits == 3 &&
        format.cGreenShift == 3 && format.cBlueBits == 2 && format.cBlueShift == 6) {
        for (const StaticColor& c : kStaticColors) {
            PALETTEENTRY& e = palette.palPalEntry[c.entry];
            e.peRed = c.red;
            e.peGreen = c.green;
            e.peBlue = c.blue;
            e.peFlags = 0;
        }
    }
    return true;
}
