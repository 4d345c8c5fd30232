/*
 * Checks the GDI-style font layer. CNativeOutlineWriter turns moves, lines, conics and cubics into
 * GGO_NATIVE bytes: a TTPOLYGONHEADER per contour, followed by curve records of POINTFX points.
 * parse reads those bytes back and checks their layout, and box_of measures what parse returns.
 * outline and match_of drive the font API through the order a caller uses: create a context,
 * create a font, select it, request the outline, then delete the font and the context. Later tests
 * cover glyph codes and failure cases, fallback to the sans-serif face, and synthetic bold and
 * italic.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/Fonts.h"
#include "platform/win32/NativeOutlineWriter.h"

namespace {

// Each FIXED holds {fract, value}, so {0, 1} is 1.0 and this is the identity transform.
const MAT2 kIdentity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};

// One curve record: its primitive type and the points that follow it.
struct CurveRun {
    WORD type;
    std::vector<std::pair<double, double>> points;
};
struct Contour {
    // The contour's start point, taken from the polygon header.
    double startX, startY;
    std::vector<CurveRun> runs;
};

// Reads GGO_NATIVE records back, failing the test on any inconsistency of the layout.
std::vector<Contour> parse(const std::vector<unsigned char>& bytes)
{
    std::vector<Contour> contours;
    std::size_t at = 0;
    while (at < bytes.size()) {
        TTPOLYGONHEADER h;
        // The remaining bytes must hold a whole header; if they don't, the loop stops instead of
        // reading past the end.
        EXPECT_GE(bytes.size() - at, sizeof h);
        if (bytes.size() - at < sizeof h)
            break;
        std::memcpy(&h, bytes.data() + at, sizeof h);
        EXPECT_EQ(h.dwType, TT_POLYGON_TYPE);
        // cb counts the header and all its curve records.
        EXPECT_LE(h.cb, bytes.size() - at);
        Contour c{fixed_to_double(h.pfxStart.x), fixed_to_double(h.pfxStart.y), {}};
        std::size_t p = at + sizeof h, end = at + h.cb;
        // Each curve record is a WORD type and a WORD count (4 bytes), followed by count POINTFX
        // of 8 bytes each.
        while (p + 4 <= end) {
            WORD head[2];
            std::memcpy(head, bytes.data() + p, 4);
            p += 4;
            CurveRun run{head[0], {}};
            EXPECT_TRUE(head[0] == TT_PRIM_LINE || head[0] == TT_PRIM_QSPLINE);
            // A count that runs past the contour's end stops at the end, and the following check
            // then reports the mismatch.
            for (WORD i = 0; i < head[1] && p + 8 <= end; ++i, p += 8) {
                POINTFX f;
                std::memcpy(&f, bytes.data() + p, 8);
                run.points.emplace_back(fixed_to_double(f.x), fixed_to_double(f.y));
            }
            c.runs.push_back(run);
        }
        // The curve records must exactly fill cb.
        EXPECT_EQ(p, end);
        contours.push_back(c);
        // A zero cb would never advance, so it jumps to the end instead.
        at += h.cb ? h.cb : bytes.size();
    }
    return contours;
}

struct Box {
    // The box starts inverted, so the first point sets all four bounds.
    double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
    void Add(double x, double y)
    {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
};

Box box_of(const std::vector<Contour>& contours)
{
    Box b;
    for (const Contour& c : contours) {
        b.Add(c.startX, c.startY);
        for (const CurveRun& r : c.runs)
            for (auto [x, y] : r.points)
                b.Add(x, y);
    }
    return b;
}

// The outline of a character of a font made with the player's arguments.
std::vector<unsigned char> outline(const char* face, unsigned code, int weight = FW_NORMAL, bool italic = false,
                                   int height = 16384, const MAT2& matrix = kIdentity, DWORD* result = nullptr)
{
    // Height 16384 makes font units large enough that the checks can use whole-unit tolerances.
    HFONTDC dc = font_dc_create();
    HFONT font = CreateFontA(height, 0, 0, 0, weight, italic, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 4, face);
    SelectObject(dc, font);
    GLYPHMETRICS gm;
    // This asks for the size first with no buffer, and then for the bytes with a buffer of exactly
    // that size.
    DWORD size = GetGlyphOutlineA(dc, code, GGO_NATIVE, &gm, 0, nullptr, &matrix);
    std::vector<unsigned char> bytes;
    // GDI_ERROR and 0 (a glyph with no outline) both leave the vector empty. Callers that pass
    // result can tell the two apart.
    if (size != GDI_ERROR && size > 0) {
        bytes.resize(size);
        EXPECT_EQ(GetGlyphOutlineA(dc, code, GGO_NATIVE, &gm, size, bytes.data(), &matrix), size);
    }
    if (result)
        *result = size;
    DeleteObject(font);
    font_dc_delete(dc);
    return bytes;
}

FontMatchInfo match_of(const char* face, int weight = FW_NORMAL, bool italic = false)
{
    HFONTDC dc = font_dc_create();
    HFONT font = CreateFontA(16384, 0, 0, 0, weight, italic, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 4, face);
    SelectObject(dc, font);
    GLYPHMETRICS gm;
    // An outline of 'H' is requested before font_match_info reads the font's match.
    GetGlyphOutlineA(dc, 'H', GGO_NATIVE, &gm, 0, nullptr, &kIdentity);
    FontMatchInfo info{};
    EXPECT_TRUE(font_match_info(font, &info));
    DeleteObject(font);
    font_dc_delete(dc);
    return info;
}

} // namespace

TEST(NativeOutlineWriter, LinesAndJoinedSplines)
{
    CNativeOutlineWriter w;
    w.MoveTo(0, 0);
    w.LineTo(10, 0);
    w.LineTo(10, 0); // adds nothing
    w.ConicTo(20, 0, 20, 10, false);
    w.ConicTo(20, 20, 10, 20, true); // (20, 10) is implied between the two controls
    w.LineTo(0, 0);
    w.MoveTo(5, 5); // a contour without segments is left out
    std::vector<Contour> c = parse(w.Finish());
    ASSERT_EQ(c.size(), 1u);
    // The duplicate point is dropped, which leaves three runs: a line to (10,0), one spline run
    // for both conics, and the closing line.
    ASSERT_EQ(c[0].runs.size(), 3u);
    EXPECT_EQ(c[0].runs[0].type, TT_PRIM_LINE);
    EXPECT_EQ(c[0].runs[0].points.size(), 1u);
    EXPECT_EQ(c[0].runs[1].type, TT_PRIM_QSPLINE);
    ASSERT_EQ(c[0].runs[1].points.size(), 3u);
    // The joined conics share one run: (20,0), (20,20), (10,20). The on-curve point (20,10) is
    // left out as the midpoint of the two controls.
    EXPECT_EQ(c[0].runs[1].points[1], std::make_pair(20.0, 20.0));
    EXPECT_EQ(c[0].runs[2].type, TT_PRIM_LINE);
}

TEST(NativeOutlineWriter, CubicsBecomeQuadratics)
{
    // A quadratic written as a cubic comes back as that one quadratic.
    CNativeOutlineWriter exact;
    exact.MoveTo(0, 0);
    // The quadratic from (0,0) over (50,100) to (100,0) has cubic controls at two thirds toward
    // (50,100): (100/3, 200/3) and (200/3, 200/3).
    exact.CubicTo(100.0 / 3, 200.0 / 3, 200.0 / 3, 200.0 / 3, 100, 0); // the quadratic over (50, 100)
    std::vector<Contour> c = parse(exact.Finish());
    ASSERT_EQ(c.size(), 1u);
    ASSERT_EQ(c[0].runs.size(), 1u);
    // One quadratic is a single spline record of one control point and its end point.
    ASSERT_EQ(c[0].runs[0].points.size(), 2u);
    EXPECT_NEAR(c[0].runs[0].points[0].first, 50.0, 1e-4);
    EXPECT_NEAR(c[0].runs[0].points[0].second, 100.0, 1e-4);

    // A true cubic is split until every piece stays close to it.
    CNativeOutlineWriter w;
    w.MoveTo(0, 0);
    w.CubicTo(0, 1000, 1000, -1000, 1000, 0);
    c = parse(w.Finish());
    ASSERT_EQ(c.size(), 1u);
    ASSERT_GT(c[0].runs.size(), 1u);
    // The cubic from (0,0) through controls (0,1000) and (1000,-1000) to (1000,0), written out;
    // the "* 0" term is the first control's x.
    auto cubic = [](double t) {
        double u = 1 - t;
        return std::make_pair(3 * u * u * t * 0 + 3 * u * t * t * 1000 + t * t * t * 1000,
                              3 * u * u * t * 1000 + 3 * u * t * t * -1000);
    };
    // Each quadratic starts where the previous one ended. It is sampled at five t values, each
    // sample's distance to the nearest of 2001 points on the cubic is taken, and the worst of
    // these must stay under 2 units.
    double ax = 0, ay = 0, worst = 0;
    for (const CurveRun& r : c[0].runs) {
        ASSERT_EQ(r.type, TT_PRIM_QSPLINE);
        ASSERT_EQ(r.points.size(), 2u);
        auto [bx, by] = r.points[0];
        auto [cx, cy] = r.points[1];
        for (double t = 0; t <= 1.0; t += 0.25) {
            double qx = (1 - t) * (1 - t) * ax + 2 * (1 - t) * t * bx + t * t * cx;
            double qy = (1 - t) * (1 - t) * ay + 2 * (1 - t) * t * by + t * t * cy;
            double best = 1e9;
            for (int k = 0; k <= 2000; ++k) {
                auto [px, py] = cubic(k / 2000.0);
                best = std::min(best, std::hypot(px - qx, py - qy));
            }
            worst = std::max(worst, best);
        }
        ax = cx;
        ay = cy;
    }
    EXPECT_NEAR(ax, 1000.0, 1e-4);
    EXPECT_NEAR(ay, 0.0, 1e-4);
    EXPECT_LT(worst, 2.0);
}

TEST(NativeOutlineWriter, ClampsToTheFixedRange)
{
    // The integer part is 16 bits, so values clamp to 32767 and -32768. NaN also lands on -32768.
    EXPECT_EQ(fixed_from_double(1e9).value, 32767);
    EXPECT_EQ(fixed_from_double(-1e9).value, -32768);
    EXPECT_EQ(fixed_from_double(std::nan("")).value, -32768);
    FIXED half = fixed_from_double(-0.5);
    // -0.5 is stored as value -1 plus fract 0x8000 (one half): -1 + 0.5.
    EXPECT_EQ(half.value, -1);
    EXPECT_EQ(half.fract, 0x8000);
    EXPECT_EQ(fixed_to_double(half), -0.5);
}

TEST(GlyphOutline, LettersComeAsTrueTypeContours)
{
    std::vector<Contour> h = parse(outline("Arial", 'H'));
    ASSERT_EQ(h.size(), 1u);
    for (const CurveRun& r : h[0].runs)
        EXPECT_EQ(r.type, TT_PRIM_LINE);
    Box b = box_of(h);
    // The capital sits on the baseline at y = 0, allowing one unit below it.
    EXPECT_GE(b.minY, -1.0);
    // The cell (ascent plus descent) is 16384 high; a capital fills a good part of it.
    EXPECT_GT(b.maxY, 0.5 * 16384);
    EXPECT_LT(b.maxY, 0.9 * 16384);

    std::vector<Contour> o = parse(outline("Arial", 'o'));
    // 'o' has an outer and an inner contour, and at least one of its runs is a spline.
    ASSERT_EQ(o.size(), 2u);
    bool spline = false;
    for (const Contour& c : o)
        for (const CurveRun& r : c.runs)
            spline |= r.type == TT_PRIM_QSPLINE;
    EXPECT_TRUE(spline);

    // A negative height is the em rather than the cell: the same letter comes out taller.
    EXPECT_GT(box_of(parse(outline("Arial", 'H', FW_NORMAL, false, -16384))).maxY, b.maxY * 1.05);
    // The matrix transforms the outline: twice as wide.
    const MAT2 wide{{0, 2}, {0, 0}, {0, 0}, {0, 1}};
    Box w = box_of(parse(outline("Arial", 'H', FW_NORMAL, false, 16384, wide)));
    EXPECT_NEAR(w.maxX - w.minX, 2 * (b.maxX - b.minX), 2.0);
}

TEST(GlyphOutline, CodesAndFailures)
{
    struct Case {
        unsigned code;
        bool outlined;
    };
    // The euro sign and accented letters through Windows-1252; a control character and the
    // undefined 0x81 have no glyph; codes above 255 are not 8-bit text.
    const Case cases[] = {{0x80, true}, {0xC9, true}, {0xE9, true}, {0x01, false}, {0x81, false}, {0x141, false}};
    for (const Case& c : cases) {
        DWORD size = 0;
        outline("Arial", c.code, FW_NORMAL, false, 16384, kIdentity, &size);
        if (c.outlined)
            EXPECT_TRUE(size != GDI_ERROR && size > 0) << c.code;
        else
            EXPECT_EQ(size, GDI_ERROR) << c.code;
    }
    DWORD space = GDI_ERROR;
    outline("Arial", ' ', FW_NORMAL, false, 16384, kIdentity, &space);
    // A space has a glyph but no outline, so its size is 0 rather than GDI_ERROR.
    EXPECT_EQ(space, 0u);

    HFONTDC dc = font_dc_create();
    GLYPHMETRICS gm;
    // No font selected yet.
    EXPECT_EQ(GetGlyphOutlineA(dc, 'H', GGO_NATIVE, &gm, 0, nullptr, &kIdentity), GDI_ERROR);
    HFONT font = CreateFontA(16384, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 4, "Arial");
    // SelectObject returns the previously selected font, and the context had none.
    EXPECT_EQ(SelectObject(dc, font), nullptr);
    DWORD size = GetGlyphOutlineA(dc, 'H', GGO_NATIVE, &gm, 0, nullptr, &kIdentity);
    ASSERT_NE(size, GDI_ERROR);
    EXPECT_GT(gm.gmCellIncX, 0);
    EXPECT_GT(gm.gmBlackBoxX, 0u);
    std::vector<unsigned char> small(size - 1);
    // A buffer one byte short fails instead of being filled in part.
    EXPECT_EQ(GetGlyphOutlineA(dc, 'H', GGO_NATIVE, &gm, size - 1, small.data(), &kIdentity), GDI_ERROR);
    // Null metrics, a null matrix and any format other than GGO_NATIVE each fail.
    EXPECT_EQ(GetGlyphOutlineA(dc, 'H', GGO_NATIVE, nullptr, 0, nullptr, &kIdentity), GDI_ERROR);
    EXPECT_EQ(GetGlyphOutlineA(dc, 'H', GGO_NATIVE, &gm, 0, nullptr, nullptr), GDI_ERROR);
    EXPECT_EQ(GetGlyphOutlineA(dc, 'H', 1 /* GGO_BITMAP */, &gm, 0, nullptr, &kIdentity), GDI_ERROR);

    // A deleted font leaves the context without a font; stale handles fail.
    EXPECT_EQ(DeleteObject(font), TRUE);
    EXPECT_EQ(GetGlyphOutlineA(dc, 'H', GGO_NATIVE, &gm, 0, nullptr, &kIdentity), GDI_ERROR);
    // Deleting the font twice fails, and selecting the stale handle returns null.
    EXPECT_EQ(DeleteObject(font), FALSE);
    EXPECT_EQ(SelectObject(dc, font), nullptr);
    EXPECT_EQ(font_dc_delete(dc), TRUE);
    // The context is deleted once; a second delete or a later outline request fails.
    EXPECT_EQ(font_dc_delete(dc), FALSE);
    EXPECT_EQ(GetGlyphOutlineA(dc, 'H', GGO_NATIVE, &gm, 0, nullptr, &kIdentity), GDI_ERROR);
}

TEST(FontMatching, UnknownFamiliesGetTheSansSerifFace)
{
    // The generic sans-serif name gives the reference face that unknown names fall back to.
    FontMatchInfo sans = match_of("sans-serif");
    ASSERT_NE(sans.family[0], '\0');
    // Names that look like files or fontconfig patterns are only family names.
    const char* names[] = {"Arial", "No Such Family", "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
                           ":file=/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", ""};
    for (const char* name : names) {
        FontMatchInfo info = match_of(name);
        // The list includes an empty name; each name ends up with the same family as "sans-serif"
        // and is not made synthetically bold.
        EXPECT_STREQ(info.family, sans.family) << name;
        EXPECT_FALSE(info.syntheticBold);
    }
}

TEST(FontMatching, BoldAndItalic)
{
    // The installed bold face is used as it is.
    FontMatchInfo bold = match_of("DejaVu Sans", FW_BOLD);
    EXPECT_STREQ(bold.family, "DejaVu Sans");
    EXPECT_NE(std::string(bold.style).find("Bold"), std::string::npos);
    EXPECT_FALSE(bold.syntheticBold);

    Box regular = box_of(parse(outline("DejaVu Sans", 'l')));
    Box upright = box_of(parse(outline("DejaVu Sans", 'I')));
    // Forcing synthesis is global state. It is switched on only while the forced fonts are matched
    // and outlined, then switched off before the checks so later tests match normally.
    font_set_force_synthesis(true);
    FontMatchInfo forced = match_of("DejaVu Sans", FW_BOLD, true);
    EXPECT_TRUE(forced.syntheticBold);
    EXPECT_TRUE(forced.syntheticItalic);
    // Emboldened strokes are wider; the sheared capital leans right at its top.
    Box emboldened = box_of(parse(outline("DejaVu Sans", 'l', FW_BOLD)));
    std::vector<Contour> sheared = parse(outline("DejaVu Sans", 'I', FW_NORMAL, true));
    font_set_force_synthesis(false);
    // The synthetic bold 'l' must be more than 1.2 times as wide as the regular one, and the
    // sheared 'I' more than 1.5 times as wide as the upright one.
    EXPECT_GT(emboldened.maxX - emboldened.minX, (regular.maxX - regular.minX) * 1.2);
    Box slanted = box_of(sheared);
    EXPECT_GT(slanted.maxX - slanted.minX, (upright.maxX - upright.minX) * 1.5);
}
