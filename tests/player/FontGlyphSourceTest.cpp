/*
 * Checks the parser of GGO_NATIVE glyph outline buffers and the font source that produces them.
 * OutlineRecords writes Win32 TTPOLYGONHEADER and TTPOLYCURVE records from points in font units.
 * Tests use it to build well-formed buffers, and malformed ones made by overwriting single bytes
 * of square(), which glyph_outline_from_native must reject while leaving the outline empty. The
 * last test checks that CFontGlyphSource deletes a font it selected once another is selected or it
 * is released, and gives no outline without a font.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/win32/GlyphOutline.h"
#include "player/FontGlyphSource.h"
#include "player/NativeGlyphOutline.h"

namespace {

// Writes GGO_NATIVE records from points given in font units.
class OutlineRecords {
public:
    // Starts a polygon record: remembers where it begins and writes its header with cb 0, which
    // Patch sets to the header's size; every Curve after it widens that cb until the next Contour.
    OutlineRecords& Contour(double x, double y)
    {
        m_start = m_bytes.size();
        TTPOLYGONHEADER h{0, TT_POLYGON_TYPE, Fx(x, y)};
        Append(&h, sizeof h);
        return Patch();
    }
    // Appends a curve record (a type WORD, a point count, then the points) and patches the open
    // contour's cb again so it covers this record too.
    OutlineRecords& Curve(WORD type, std::vector<std::pair<double, double>> points)
    {
        WORD head[2] = {type, WORD(points.size())};
        Append(head, sizeof head);
        for (auto [x, y] : points) {
            POINTFX p = Fx(x, y);
            Append(&p, sizeof p);
        }
        return Patch();
    }
    std::vector<unsigned char> Bytes() const { return m_bytes; }

private:
    // Converts to 16.16 FIXED by rounding v·65536 and splitting the two's-complement bits: -0.5
    // gives -32768, bits 0xFFFF8000, so fract 0x8000 and value -1, which reads back as -1 + 0.5.
    static FIXED F(double v)
    {
        auto bits = std::uint32_t(std::int32_t(std::lround(v * 65536.0)));
        return FIXED{WORD(bits & 0xFFFF), SHORT(std::int16_t(bits >> 16))};
    }
    static POINTFX Fx(double x, double y) { return POINTFX{F(x), F(y)}; }
    void Append(const void* p, std::size_t n)
    {
        auto* b = static_cast<const unsigned char*>(p);
        m_bytes.insert(m_bytes.end(), b, b + n);
    }
    OutlineRecords& Patch()
    {
        // cb counts every byte from the contour's header to the end of the buffer, so for square()
        // it is 16 + 4 + 3·8 = 44.
        DWORD cb = DWORD(m_bytes.size() - m_start);
        std::memcpy(m_bytes.data() + m_start, &cb, sizeof cb);
        return *this;
    }
    std::vector<unsigned char> m_bytes;
    std::size_t m_start = 0;
};

// One contour at the origin closed by a single line run of three points; its 44 bytes are the base
// the malformed cases alter.
std::vector<unsigned char> square()
{
    return OutlineRecords().Contour(0, 0).Curve(TT_PRIM_LINE, {{0, 8192}, {8192, 8192}, {8192, 0}}).Bytes();
}

} // namespace

TEST(NativeGlyphOutline, ContoursAndRunsAreReadWithTheirFixedPointValues)
{
    const std::vector<unsigned char> bytes = OutlineRecords()
                                                 .Contour(-0.5, 1.25)
                                                 .Curve(TT_PRIM_LINE, {{2, 3}})
                                                 .Curve(TT_PRIM_QSPLINE, {{4, 5}, {6.5, -7}})
                                                 .Contour(10, 10)
                                                 .Curve(TT_PRIM_LINE, {{11, 10}, {11, 11}})
                                                 .Bytes();
    GlyphOutline outline;
    ASSERT_TRUE(glyph_outline_from_native(bytes.data(), bytes.size(), outline));
    // The first contour's cb ends its runs before the second header, so each contour gets only its
    // own runs.
    ASSERT_EQ(outline.contours.size(), 2u);
    const GlyphOutline::Contour& first = outline.contours[0];
    EXPECT_EQ(first.start.x, -0.5);
    EXPECT_EQ(first.start.y, 1.25);
    ASSERT_EQ(first.runs.size(), 2u);
    EXPECT_FALSE(first.runs[0].spline);
    ASSERT_EQ(first.runs[0].points.size(), 1u);
    EXPECT_EQ(first.runs[0].points[0].y, 3.0);
    EXPECT_TRUE(first.runs[1].spline);
    ASSERT_EQ(first.runs[1].points.size(), 2u);
    EXPECT_EQ(first.runs[1].points[1].x, 6.5);
    EXPECT_EQ(first.runs[1].points[1].y, -7.0);
    EXPECT_EQ(outline.contours[1].runs[0].points.size(), 2u);
}

TEST(NativeGlyphOutline, MalformedRecordsGiveNoOutline)
{
    const std::vector<unsigned char> good = square();
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    std::vector<Case> cases;
    // Dropping the last 3 bytes leaves cb and cpfx promising more than the buffer holds.
    cases.push_back({"truncated curve", std::vector<unsigned char>(good.begin(), good.end() - 3)});
    // Ten bytes cut off the 16-byte polygon header itself.
    cases.push_back({"truncated header", std::vector<unsigned char>(good.begin(), good.begin() + 10)});
    auto withCb = good;
    // Byte 0 is the low byte of cb: 0xFF makes it 255, past the 44 bytes.
    withCb[0] = 0xFF;
    cases.push_back({"cb beyond the buffer", withCb});
    auto withType = good;
    // Byte 4 is the low byte of dwType, which must be TT_POLYGON_TYPE.
    withType[4] = 7;
    cases.push_back({"not a polygon", withType});
    auto withCount = good;
    // Byte 18 is the low byte of cpfx: 0xFF asks for 255 points where 3 fit.
    withCount[18] = 0xFF;
    cases.push_back({"more points than bytes", withCount});
    auto withPrim = good;
    // Byte 16 is the low byte of the curve's wType.
    withPrim[16] = 9;
    cases.push_back({"unknown segment type", withPrim});
    // A TT_PRIM_CSPLINE run is refused even though its bytes are well formed.
    cases.push_back({"cubic spline", OutlineRecords().Contour(0, 0).Curve(TT_PRIM_CSPLINE, {{1, 1}, {2, 2}, {3, 0}}).Bytes()});
    cases.push_back({"no contour", {}});
    for (const Case& c : cases) {
        GlyphOutline outline;
        EXPECT_FALSE(glyph_outline_from_native(c.bytes.data(), c.bytes.size(), outline)) << c.what;
        // A failed parse must also leave no partial contours behind.
        EXPECT_TRUE(outline.contours.empty()) << c.what;
    }
}

TEST(FontGlyphSource, OwnsTheFontsItSelects)
{
    CFontGlyphSource source;
    ASSERT_NE(source.GetDeviceContext(), nullptr);
    GlyphOutline outline;
    // With no font selected yet, the source has a device context but gives no outline.
    EXPECT_FALSE(source.GetOutline('H', outline));
    ASSERT_TRUE(source.SelectFont("Arial", 16384, FW_NORMAL, false));
    HFONT first = source.GetSelectedFont();
    ASSERT_TRUE(source.GetOutline('H', outline));
    EXPECT_FALSE(outline.contours.empty());

    // Selecting another font frees the one selected before; ReleaseFont below frees the current
    // one the same way and leaves GetOutline with no font.
    ASSERT_TRUE(source.SelectFont("Arial", 16384, FW_BOLD, false));
    EXPECT_EQ(DeleteObject(first), FALSE); // already released
    HFONT second = source.GetSelectedFont();
    source.ReleaseFont();
    EXPECT_EQ(DeleteObject(second), FALSE);
    EXPECT_FALSE(source.GetOutline('H', outline));
}
