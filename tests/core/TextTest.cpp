#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Scene.h"
#include "core/solids/Solid.h"
#include "core/text/FontList.h"
#include "core/text/GeomText.h"
#include "core/text/Glyph.h"
#include "core/text/GlyphOutline.h"
#include "core/text/TextFont.h"
#include "core/text/TextMesh.h"

namespace {

constexpr float kEm = 16384.0f;

// Outlines from points given in em units.
class OutlineBuilder {
public:
    OutlineBuilder& Contour(float x, float y)
    {
        m_outline.contours.push_back({At(x, y), {}});
        return *this;
    }
    OutlineBuilder& Curve(bool spline, std::vector<std::pair<float, float>> points)
    {
        GlyphOutline::Run run{spline, {}};
        for (auto [x, y] : points)
            run.points.push_back(At(x, y));
        m_outline.contours.back().runs.push_back(std::move(run));
        return *this;
    }
    OutlineBuilder& Line(std::vector<std::pair<float, float>> points) { return Curve(false, std::move(points)); }
    OutlineBuilder& Spline(std::vector<std::pair<float, float>> points) { return Curve(true, std::move(points)); }
    GlyphOutline Outline() const { return m_outline; }

private:
    static GlyphOutline::Vertex At(float x, float y) { return {double(x) * kEm, double(y) * kEm}; }
    GlyphOutline m_outline;
};

// A square of side 0.5, drawn clockwise and left open for the reader to close.
GlyphOutline square()
{
    return OutlineBuilder().Contour(0, 0).Line({{0, 0.5f}, {0.5f, 0.5f}, {0.5f, 0}}).Outline();
}

// One quadratic spline from (0, 0) over (0.5, 1) to (1, 0), ending away from the start.
GlyphOutline arch()
{
    return OutlineBuilder().Contour(0, 0).Spline({{0.5f, 1}, {1, 0}}).Outline();
}

// A synthetic device context: outlines per face and code, with counts of what was asked.
class FakeOutlineSource : public CGlyphOutlineSource {
public:
    std::map<std::string, std::map<unsigned char, GlyphOutline>> faces;
    std::string selected;
    int openFonts = 0;
    int outlineReads = 0;

    bool SelectFont(const char* face, int height, int /*weight*/, bool /*italic*/) override
    {
        EXPECT_EQ(height, 16384);
        ReleaseFont();
        selected = face;
        ++openFonts;
        return true;
    }
    void ReleaseFont() override
    {
        if (!selected.empty())
            --openFonts;
        selected.clear();
    }
    bool GetOutline(unsigned char code, GlyphOutline& outline) override
    {
        auto face = faces.find(selected);
        if (face == faces.end())
            return false;
        auto glyph = face->second.find(code);
        if (glyph == face->second.end())
            return false;
        ++outlineReads;
        outline = glyph->second;
        return true;
    }
};

class TextTest : public ::testing::Test {
protected:
    TextTest()
    {
        auto& arial = source.faces["Arial"];
        arial['A'] = square();
        arial['B'] = arch();
        arial[0xC9] = square(); // Latin capital E with acute in Windows-1252
        arial[0x80] = arch();   // the euro sign
    }

    CGeomText& Text(const char* text, float thickness = 0.2f, const char* face = "Arial")
    {
        texts.push_back(std::make_unique<CGeomText>("t"));
        CGeomText& t = *texts.back();
        t.SetDeviceContext(&source);
        t.SetFontList(&fonts);
        t.SetText(text);
        t.SetFont(face);
        t.SetThickness(thickness);
        t.Rebuild();
        return t;
    }

    FakeOutlineSource source;
    CFontList fonts;
    std::vector<std::unique_ptr<CGeomText>> texts;
};

// Every cap triangle lies within one letter's span of x.
void expect_triangles_within_letters(const TextTriangleList& caps, const std::vector<std::pair<float, float>>& spans)
{
    for (int t = 0; t < caps.TriangleCount(); ++t) {
        int letter = -1;
        for (int k = 0; k < 3; ++k) {
            int i = caps.indices[std::size_t(3 * t + k)];
            ASSERT_GE(i, 0);
            ASSERT_LT(i, caps.PointCount());
            float x = caps.points[std::size_t(i)].x;
            int found = -1;
            for (std::size_t s = 0; s < spans.size(); ++s)
                if (x >= spans[s].first - 1e-5f && x <= spans[s].second + 1e-5f)
                    found = int(s);
            ASSERT_GE(found, 0) << "point outside every letter";
            if (k == 0)
                letter = found;
            EXPECT_EQ(found, letter) << "triangle " << t << " joins two letters";
        }
    }
}

} // namespace

TEST_F(TextTest, PenAdvancesOverLetterSpaceLetter)
{
    CGeomText& t = Text("A A");
    const CTextMesh* mesh = t.GetTextMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetCharacterCount(), 3);
    // 0.5 + 0.1, then the space's 0.3 + 0.1, then 0.5 + 0.1.
    EXPECT_NEAR(mesh->GetPen(), 1.6f, 1e-5f);
    EXPECT_NEAR(mesh->GetBounds().minX, 0.0f, 1e-6f);
    EXPECT_NEAR(mesh->GetBounds().maxX, 1.5f, 1e-5f);
    // Two triangles per square, each within its own letter: indices count from the primitive's
    // first cap point, not from the start of the list.
    EXPECT_EQ(mesh->GetCapTriangles().TriangleCount(), 4);
    expect_triangles_within_letters(mesh->GetCapTriangles(), {{0.0f, 0.5f}, {1.0f, 1.5f}});
}

TEST_F(TextTest, SideWalls)
{
    struct Case {
        const char* text;
        float thickness;
        int sideTriangles;
    };
    // The square has four edges once closed; the arch has three flattened points and the closing
    // edge back to its start, also four.
    const Case cases[] = {{"A", 0.0f, 0}, {"B", 0.0f, 0}, {"A", 0.2f, 8}, {"B", 0.2f, 8}, {"AB", 0.5f, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " thickness " + std::to_string(c.thickness));
        CGeomText& t = Text(c.text, c.thickness);
        const CTextMesh& mesh = *t.GetTextMesh();
        const TextTriangleList& sides = mesh.GetSideTriangles();
        EXPECT_EQ(sides.TriangleCount(), c.sideTriangles);
        EXPECT_EQ(int(sides.normals.size()), c.sideTriangles);
        EXPECT_FLOAT_EQ(mesh.GetBounds().minZ, 0.0f);
        EXPECT_FLOAT_EQ(mesh.GetBounds().maxZ, c.thickness);
        EXPECT_FLOAT_EQ(t.GetBoundingBox().SizeZ(), c.thickness);
        for (int i : sides.indices) {
            ASSERT_GE(i, 0);
            ASSERT_LT(i, sides.PointCount());
        }
        for (const Point& n : sides.normals) {
            EXPECT_NEAR(n.Length(), 1.0f, 1e-4f);
            EXPECT_FLOAT_EQ(n.z, 0.0f);
        }
    }
}

TEST_F(TextTest, SplineContourIsClosedAndFlattened)
{
    auto glyph = CGlyph::FromOutline(arch(), kEm, 0.0f);
    ASSERT_NE(glyph, nullptr);
    ASSERT_EQ(glyph->contourCount, 1);
    // Start, the points at a third, two thirds and the end, then the start again.
    ASSERT_EQ(glyph->FrontPointCount(), 5);
    const std::vector<Point>& p = glyph->points;
    EXPECT_NEAR(p[1].x, 1.0f / 3.0f, 1e-5f);
    EXPECT_NEAR(p[1].y, 4.0f / 9.0f, 1e-5f);
    EXPECT_NEAR(p[3].x, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(p[4].x, p[0].x);
    EXPECT_FLOAT_EQ(p[4].y, p[0].y);
    EXPECT_NEAR(glyph->bounds.maxY, 4.0f / 9.0f, 1e-5f);

    // A spline that returns to the start closes the contour by itself.
    glyph = CGlyph::FromOutline(OutlineBuilder().Contour(0, 0).Line({{1, 0}}).Spline({{0.5f, 1}, {0, 0}}).Outline(), kEm, 0.0f);
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->FrontPointCount(), 5);

    // Three controls: the middle segment ends halfway between two controls.
    glyph = CGlyph::FromOutline(OutlineBuilder().Contour(0, 0).Spline({{0, 1}, {1, 1}, {1, 0}}).Outline(), kEm, 0.0f);
    ASSERT_NE(glyph, nullptr);
    ASSERT_EQ(glyph->FrontPointCount(), 8);
    EXPECT_NEAR(glyph->points[3].x, 0.5f, 1e-6f);
    EXPECT_NEAR(glyph->points[3].y, 1.0f, 1e-6f);
}

TEST_F(TextTest, GlyphStartsAtZero)
{
    auto glyph =
        CGlyph::FromOutline(OutlineBuilder().Contour(0.25f, 0).Line({{0.25f, 1}, {0.75f, 1}, {0.75f, 0}}).Outline(), kEm, 0.0f);
    ASSERT_NE(glyph, nullptr);
    EXPECT_FLOAT_EQ(glyph->bounds.minX, 0.0f);
    EXPECT_FLOAT_EQ(glyph->bounds.maxX, 0.5f);
    EXPECT_FLOAT_EQ(glyph->points[0].x, 0.0f);
}

TEST_F(TextTest, OutlinesWithoutContoursOrWithEmptyRunsGiveNoGlyph)
{
    GlyphOutline emptyRun = square();
    emptyRun.contours[0].runs.push_back({true, {}});
    for (const GlyphOutline& outline : {GlyphOutline{}, emptyRun})
        EXPECT_EQ(CGlyph::FromOutline(outline, kEm, 0.2f), nullptr);
    EXPECT_EQ(CGlyph::FromOutline(square(), 0.0f, 0.2f), nullptr);
}

TEST_F(TextTest, SizeScalesXAndYOnly)
{
    CGeomText& a = Text("AB", 0.2f);
    CGeomText& b = Text("AB", 0.2f);
    b.SetSize(2.0f);
    b.Rebuild();
    BoundingBox one = a.GetBoundingBox(), two = b.GetBoundingBox();
    EXPECT_NEAR(two.SizeX(), 2 * one.SizeX(), 1e-5f);
    EXPECT_NEAR(two.SizeY(), 2 * one.SizeY(), 1e-5f);
    EXPECT_FLOAT_EQ(two.SizeZ(), one.SizeZ());
    // Centred on the origin.
    EXPECT_FLOAT_EQ(two.min.x, -two.max.x);
    EXPECT_FLOAT_EQ(two.min.y, -two.max.y);
    EXPECT_FLOAT_EQ(two.min.z, -two.max.z);
    float hx = two.max.x, hy = two.max.y, hz = two.max.z;
    EXPECT_NEAR(b.GetBoundingSphere().GetRadius(), std::sqrt(hx * hx + hy * hy + hz * hz), 1e-5f);

    // A negative size mirrors the text; the box keeps its minimum below its maximum.
    b.SetSize(-1.0f);
    b.Rebuild();
    EXPECT_NEAR(b.GetBoundingBox().SizeX(), one.SizeX(), 1e-5f);
    EXPECT_LT(b.GetBoundingBox().min.x, b.GetBoundingBox().max.x);
}

TEST_F(TextTest, HighBytesUseTheirOwnSlots)
{
    CGeomText& t = Text("\xC9\x80 \xC9");
    ASSERT_EQ(t.GetTextMesh()->GetCharacterCount(), 4);
    ASSERT_EQ(fonts.GetCount(), 1);
    CTextFont* font = fonts.Get(0);
    EXPECT_NE(font->GetGlyph(0xC9), nullptr);
    EXPECT_NE(font->GetGlyph(0x80), nullptr);
    EXPECT_EQ(font->GetGlyph('A'), nullptr);
    EXPECT_GT(t.GetTextMesh()->GetCapTriangles().TriangleCount(), 0);
}

TEST_F(TextTest, SelfIntersectingOutlineKeepsItsCaps)
{
    // A bow-tie: the two edges cross at (0.5, 0.5), where the tessellator needs a new vertex.
    source.faces["Arial"]['X'] = OutlineBuilder().Contour(0, 0).Line({{1, 1}, {1, 0}, {0, 1}}).Outline();
    CGeomText& t = Text("X", 0.0f);
    const TextTriangleList& caps = t.GetTextMesh()->GetCapTriangles();
    EXPECT_EQ(caps.TriangleCount(), 2);
    bool hasCrossing = false;
    for (const Point& p : caps.points)
        hasCrossing |= std::fabs(p.x - 0.5f) < 1e-5f && std::fabs(p.y - 0.5f) < 1e-5f;
    EXPECT_TRUE(hasCrossing);
}

TEST_F(TextTest, FallsBackToArialOnce)
{
    source.faces["Fancy"]['B'] = arch(); // Fancy lacks 'A'
    CGeomText& fancy = Text("AB", 0.2f, "Fancy");
    EXPECT_EQ(fancy.GetTextMesh()->GetFaceName(), "Arial");
    CGeomText& arial = Text("AB", 0.2f, "Arial");
    EXPECT_EQ(fancy.GetTextMesh()->GetCapTriangles().points.size(), arial.GetTextMesh()->GetCapTriangles().points.size());
    EXPECT_FLOAT_EQ(fancy.GetTextMesh()->GetPen(), arial.GetTextMesh()->GetPen());

    // A code that no face can outline leaves the text without characters and with empty bounds.
    CGeomText& none = Text("A\x01", 0.2f, "Fancy");
    EXPECT_EQ(none.GetTextMesh()->GetCharacterCount(), 0);
    EXPECT_EQ(none.GetTextMesh()->GetCapTriangles().TriangleCount(), 0);
    EXPECT_FALSE(none.GetTextMesh()->GetBounds().valid);
    EXPECT_FLOAT_EQ(none.GetBoundingBox().SizeX(), 0.0f);
    EXPECT_FLOAT_EQ(none.GetBoundingSphere().GetRadius(), 0.0f);
    // Every font made for a mesh is released once the mesh is built.
    EXPECT_EQ(source.openFonts, 0);
}

TEST_F(TextTest, GlyphsAreSharedThroughTheFontList)
{
    Text("AB", 0.2f);
    int reads = source.outlineReads;
    EXPECT_EQ(reads, 2);
    Text("BA", 0.2f);
    EXPECT_EQ(source.outlineReads, reads);
    EXPECT_EQ(fonts.GetCount(), 1);
    // Another thickness builds its own glyphs.
    Text("AB", 0.5f);
    EXPECT_EQ(fonts.GetCount(), 2);
    EXPECT_EQ(source.outlineReads, reads + 2);
    GlyphExtruder thin;
    thin.thickness = 0.2f;
    EXPECT_EQ(fonts.Find("Arial", false, false, thin), fonts.Get(0));
    EXPECT_EQ(fonts.Find("arial", false, false, thin), nullptr);
}

TEST_F(TextTest, AttributesAndRebuild)
{
    CGeomText t("label");
    EXPECT_EQ(t.GetKind(), KIND_GEOM_TEXT);
    EXPECT_EQ(t.GetAttribute("font"), "Arial");
    EXPECT_EQ(t.GetAttribute("text"), "");
    EXPECT_EQ(t.GetAttribute("size"), "1.000000");
    EXPECT_EQ(t.GetAttribute("thickness"), "0.200000");
    EXPECT_EQ(t.GetAttribute("bold"), "0");
    EXPECT_EQ(t.GetAttribute("visible"), "1");
    EXPECT_EQ(t.GetAttribute("unknown"), "");
    EXPECT_EQ(t.Rebuild(), 0);
    EXPECT_EQ(t.GetTextMesh(), nullptr);

    t.SetText("");
    t.SetFont(nullptr);
    t.SetThickness(0.2f);
    EXPECT_FALSE(t.NeedsRebuild());
    t.SetBold(true);
    t.SetItalic(true);
    t.SetText("A");
    EXPECT_EQ(t.GetAttribute("bold"), "1");
    EXPECT_EQ(t.GetAttribute("italic"), "1");
    EXPECT_EQ(t.GetAttribute("text"), "A");
    // Without a device context nothing can be outlined, but the text is still rebuilt.
    EXPECT_EQ(t.Rebuild(), 1);
    ASSERT_NE(t.GetTextMesh(), nullptr);
    EXPECT_EQ(t.GetTextMesh()->GetCharacterCount(), 0);
    EXPECT_EQ(t.Rebuild(), 0);

    // Spaces need no outline.
    t.SetText("  ");
    t.Rebuild();
    EXPECT_EQ(t.GetTextMesh()->GetCharacterCount(), 2);
    EXPECT_NEAR(t.GetBoundingBox().SizeX(), 0.7f, 1e-6f);
}

TEST_F(TextTest, RandomSurfacePointsLieOnTheBox)
{
    CGeomText& t = Text("AB", 0.2f);
    BoundingBox box = t.GetBoundingBox();
    for (int i = 0; i < 50; ++i) {
        Point p, n;
        t.GetRandomSurfacePoint(p, n);
        int onFace = 0;
        onFace += std::fabs(std::fabs(p.x) - box.max.x) < 1e-5f && std::fabs(n.x) == 1.0f;
        onFace += std::fabs(std::fabs(p.y) - box.max.y) < 1e-5f && std::fabs(n.y) == 1.0f;
        onFace += std::fabs(std::fabs(p.z) - box.max.z) < 1e-5f && std::fabs(n.z) == 1.0f;
        EXPECT_GE(onFace, 1);
        EXPECT_LE(std::fabs(p.x), box.max.x + 1e-5f);
        EXPECT_LE(std::fabs(p.y), box.max.y + 1e-5f);
        EXPECT_LE(std::fabs(p.z), box.max.z + 1e-5f);
    }
}

TEST_F(TextTest, LongTextsAreCut)
{
    std::string text(CTextMesh::kMaxCharacters + 100, 'A');
    CGeomText& t = Text(text.c_str(), 0.0f);
    EXPECT_EQ(t.GetTextMesh()->GetCharacterCount(), int(CTextMesh::kMaxCharacters));
    EXPECT_EQ(t.GetAttribute("text"), text);
}

// What a text builds is charged to its scene before it is laid out, not its characters: for each
// character its front points and cap triangles, the tessellator's sweep over its contours and,
// extruded, its side points and triangles, an upper bound of what the mesh holds. The charge goes
// with the mesh; a text the scene cannot afford is left empty, and the scene says which and the
// limit. Texts of one and of 4,096 characters, flat and extruded.
TEST_F(TextTest, WhatATextBuildsIsChargedToItsScene)
{
    for (int length : {1, 4096})
        for (float thickness : {0.0f, 0.5f}) {
            CScene scene;
            scene.Initialize();
            auto owner = std::make_unique<CSolid>("s", &scene);
            CSolid* solid = owner.get();
            scene.AddSolid(std::move(owner));
            auto made = std::make_unique<CGeomText>("t");
            CGeomText* text = made.get();
            text->SetDeviceContext(&source);
            text->SetFontList(&fonts);
            text->SetOwner(solid);
            text->SetThickness(thickness);
            text->SetText(std::string(std::size_t(length), 'A').c_str());
            solid->SetGeometry(std::move(made));
            text->Rebuild();
            const CTextMesh& mesh = *text->GetTextMesh();
            const TextTriangleList& caps = mesh.GetCapTriangles();
            const TextTriangleList& sides = mesh.GetSideTriangles();
            const std::int64_t held = caps.PointCount() + caps.TriangleCount() + sides.PointCount() + sides.TriangleCount();
            const std::string name = std::to_string(length) + (thickness > 0 ? " extruded" : " flat");
            EXPECT_EQ(scene.GetLimits().GetWorkUsed(), mesh.GetWork()) << name;
            EXPECT_GE(mesh.GetWork(), held) << name;
            EXPECT_LE(mesh.GetWork(), 3 * held) << name;
            EXPECT_EQ(mesh.GetCharacterCount(), length) << name;

            // Rebuilt, it holds its new mesh's charge only; gone, nothing.
            text->SetText(std::string(std::size_t(length), 'B').c_str());
            text->Rebuild();
            EXPECT_EQ(scene.GetLimits().GetWorkUsed(), text->GetTextMesh()->GetWork()) << name;
            scene.RemoveSolid(solid);
            EXPECT_EQ(scene.GetLimits().GetWorkUsed(), 0) << name;

            // Where it cannot be afforded: empty, and said.
            CScene small;
            small.Initialize();
            small.GetLimits().SetWorkLimit(held / 2);
            auto other = std::make_unique<CSolid>("o", &small);
            auto refused = std::make_unique<CGeomText>("t");
            CGeomText* second = refused.get();
            second->SetDeviceContext(&source);
            second->SetFontList(&fonts);
            second->SetOwner(other.get());
            second->SetThickness(thickness);
            second->SetText(std::string(std::size_t(length), 'A').c_str());
            other->SetGeometry(std::move(refused));
            small.AddSolid(std::move(other));
            second->Rebuild();
            EXPECT_EQ(small.GetLimits().GetWorkUsed(), 0) << name;
            EXPECT_EQ(second->GetTextMesh()->GetCapTriangles().TriangleCount(), 0) << name;
            EXPECT_NE(small.TakeLimitRefusal().find("the text \"t\" asks for "), std::string::npos) << name;
        }
}
