#include <gtest/gtest.h>

#include <memory>

#include "core/text/FontList.h"
#include "core/text/GeomText.h"
#include "player/FontGlyphSource.h"

namespace {

class TextFontsTest : public ::testing::Test {
protected:
    std::unique_ptr<CGeomText> Text(const char* text, const char* face = "Arial", bool bold = false, float thickness = 0.2f)
    {
        auto t = std::make_unique<CGeomText>("label");
        t->SetDeviceContext(&source);
        t->SetFontList(&fonts);
        t->SetText(text);
        t->SetFont(face);
        t->SetBold(bold);
        t->SetThickness(thickness);
        t->Rebuild();
        return t;
    }

    CFontGlyphSource source;
    CFontList fonts;
};

} // namespace

TEST_F(TextFontsTest, HiInTheDefaultFontIsCentred)
{
    auto t = Text("Hi");
    const CTextMesh* mesh = t->GetTextMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetCharacterCount(), 2);
    EXPECT_GT(mesh->GetCapTriangles().TriangleCount(), 0);
    EXPECT_GT(mesh->GetSideTriangles().TriangleCount(), 0);
    // About one em high (the cell is 1), both letters side by side.
    EXPECT_GT(mesh->GetBounds().maxY, 0.5f);
    EXPECT_LT(mesh->GetBounds().maxY, 1.0f);
    EXPECT_GT(mesh->GetBounds().Width(), 0.5f);

    BoundingBox box = t->GetBoundingBox();
    EXPECT_GT(box.SizeX(), 0.5f);
    EXPECT_GT(box.SizeY(), 0.5f);
    EXPECT_FLOAT_EQ(box.SizeZ(), 0.2f);
    EXPECT_FLOAT_EQ(box.min.x, -box.max.x);
    EXPECT_FLOAT_EQ(box.min.y, -box.max.y);
    EXPECT_FLOAT_EQ(box.min.z, -box.max.z);
    // The device context's font is released once the mesh is built.
    EXPECT_EQ(source.GetSelectedFont(), nullptr);
}

TEST_F(TextFontsTest, BoldDiffersFromRegular)
{
    auto regular = Text("Hi");
    auto bold = Text("Hi", "Arial", true);
    EXPECT_EQ(fonts.GetCount(), 2);
    EXPECT_GT(bold->GetTextMesh()->GetBounds().Width(), regular->GetTextMesh()->GetBounds().Width());
    EXPECT_NE(bold->GetTextMesh()->GetCapTriangles().points.size(), 0u);
}

TEST_F(TextFontsTest, Windows1252AndMissingGlyphs)
{
    EXPECT_EQ(Text("\xC9t\xE9 \x80")->GetTextMesh()->GetCharacterCount(), 5);
    // A control character has no outline in any face: no characters at all.
    auto broken = Text("a\x02");
    EXPECT_EQ(broken->GetTextMesh()->GetCharacterCount(), 0);
    EXPECT_FLOAT_EQ(broken->GetBoundingBox().SizeX(), 0.0f);
}

TEST_F(TextFontsTest, UnknownFaceLooksLikeArial)
{
    auto arial = Text("Ag");
    auto other = Text("Ag", "Some Face Nobody Has");
    EXPECT_FLOAT_EQ(other->GetTextMesh()->GetPen(), arial->GetTextMesh()->GetPen());
    EXPECT_EQ(other->GetTextMesh()->GetCapTriangles().TriangleCount(), arial->GetTextMesh()->GetCapTriangles().TriangleCount());
}
