/*
 * Checks how the page model inserts elements. InsertAdjacentHtml accepts one empty element, places
 * it at one of four positions relative to the element it is called on, and makes its id findable
 * through the document. Each test builds its own CPageWindow and reaches the tree through its
 * document, whose root starts with no children. An inserted XML element becomes an island, and its
 * XML document reads files only through the resolver set on the page document.
 */
#include <gtest/gtest.h>

#include "platform/html/PageDocument.h"
#include "platform/html/PageWindow.h"
#include "platform/html/XmlIsland.h"

namespace {

// One parsing case: the text given to InsertAdjacentHtml, whether it must be accepted, and for
// accepted text the upper-case tag name and decoded id of the new element.
struct InsertCase {
    const char* name;
    const char* html;
    bool ok;
    const char* tag; // of the inserted element
    const char* id;
};

class InsertAdjacentHtml : public ::testing::TestWithParam<InsertCase> {};

// A refused text must leave the root childless and give a reason. An accepted one must add exactly
// one child.
TEST_P(InsertAdjacentHtml, TakesOneEmptyElementOnly)
{
    const InsertCase& c = GetParam();
    CPageWindow window;
    CPageElement& root = window.GetDocument().GetDocumentElement();
    std::string why;
    EXPECT_EQ(root.InsertAdjacentHtml("afterBegin", c.html, &why), c.ok) << why;
    if (!c.ok) {
        EXPECT_EQ(root.GetChildCount(), 0u);
        EXPECT_FALSE(why.empty());
        return;
    }
    ASSERT_EQ(root.GetChildCount(), 1u);
    EXPECT_EQ(root.GetChild(0)->GetTagName(), c.tag);
    // The attribute is asked for as "ID" while the cases write "id", so the lookup ignores case.
    // In SelfClosed the value comes back decoded, with &amp; read as &.
    EXPECT_EQ(root.GetChild(0)->GetAttributeText("ID"), c.id);
}

// Accepted: an island carrying extra attributes, a self-closed element padded with spaces, and an
// unquoted value whose end tag differs in case. Refused: two elements, any content or child, bare
// text, broken markup, a repeated attribute, script, and empty text.
INSTANTIATE_TEST_SUITE_P(
    Cases, InsertAdjacentHtml,
    ::testing::Values(
        InsertCase{"Island", "<XML id=\"internalXMLTag\" VALIDATEONPARSE=\"TRUE\" ASYNC=\"FALSE\"></XML>", true, "XML",
                   "internalXMLTag"},
        InsertCase{"SelfClosed", " <div id='a&amp;b' hidden /> ", true, "DIV", "a&b"},
        InsertCase{"Unquoted", "<span id=x></SPAN>", true, "SPAN", "x"},
        InsertCase{"TwoElements", "<a id=\"1\"></a><b></b>", false, "", ""},
        InsertCase{"Content", "<a>text</a>", false, "", ""},
        InsertCase{"Nested", "<a><b/></a>", false, "", ""},
        InsertCase{"PlainText", "hello", false, "", ""},
        InsertCase{"Mismatched", "<a></b>", false, "", ""},
        InsertCase{"Unterminated", "<a id=\"x></a>", false, "", ""},
        InsertCase{"DuplicateAttribute", "<a id=\"1\" ID=\"2\"/>", false, "", ""},
        InsertCase{"Script", "<script>alert(1)</script>", false, "", ""},
        InsertCase{"Empty", "", false, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Position names ignore case. Traced: b becomes the root's only child, a goes before it and d
// after it, c2 then c1 go at b's start so c1 ends up first, and e goes at the root's end, giving A
// B D E.
TEST(PageElement, InsertsAtEachPosition)
{
    CPageWindow window;
    CPageDocument& doc = window.GetDocument();
    CPageElement& root = doc.GetDocumentElement();
    ASSERT_TRUE(root.InsertAdjacentHtml("beforeEnd", "<b id=\"mid\"/>"));
    CPageElement* mid = root.GetChild(0);
    ASSERT_TRUE(mid->InsertAdjacentHtml("BEFOREBEGIN", "<a/>"));
    ASSERT_TRUE(mid->InsertAdjacentHtml("afterEnd", "<d/>"));
    ASSERT_TRUE(mid->InsertAdjacentHtml("afterBegin", "<c2/>"));
    ASSERT_TRUE(mid->InsertAdjacentHtml("afterBegin", "<c1/>"));
    ASSERT_TRUE(root.InsertAdjacentHtml("beforeEnd", "<e/>"));
    std::string order;
    for (std::size_t i = 0; i < root.GetChildCount(); ++i)
        order += root.GetChild(i)->GetTagName() + " ";
    EXPECT_EQ(order, "A B D E ");
    EXPECT_EQ(mid->GetChild(0)->GetTagName(), "C1");
    EXPECT_EQ(mid->GetChild(1)->GetParent(), mid);
    std::string why;
    EXPECT_FALSE(root.InsertAdjacentHtml("beforeBegin", "<x/>", &why)) << "the root has no siblings";
    // An unknown position name is refused like the root's outer positions.
    EXPECT_FALSE(root.InsertAdjacentHtml("inside", "<x/>", &why));
    EXPECT_EQ(doc.GetElementById("mid"), mid);
}

// The page's resolver is asked with the URL as written, and the reason it gives for refusing ends
// up in the island's parse error. Inline text needs no resolver.
TEST(PageElement, XmlElementsAreIslandsThatReadOnlyWhatThePageAllows)
{
    CPageWindow window;
    CPageDocument& doc = window.GetDocument();
    ASSERT_TRUE(doc.GetDocumentElement().InsertAdjacentHtml("afterBegin", "<xml id=\"i\"></xml>"));
    CPageElement* element = doc.GetElementById("i");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->GetTagName(), "XML");
    CXmlIsland* island = element->AsIsland();
    ASSERT_NE(island, nullptr);
    // No resolver is set yet, so the load fails.
    EXPECT_FALSE(island->GetXmlDocument().Load("/etc/hostname"));
    std::string asked;
    doc.SetResolver([&](const std::string& url, std::string&, std::string& why) {
        asked = url;
        why = "outside the page folder";
        return false;
    });
    EXPECT_FALSE(island->GetXmlDocument().Load("../scene.xml"));
    EXPECT_EQ(asked, "../scene.xml");
    EXPECT_NE(island->GetXmlDocument().GetParseError().reason.find("outside the page folder"), std::string::npos);
    EXPECT_TRUE(island->LoadInline("<Scene id=\"s\"/>"));
    EXPECT_NE(island->GetXmlDocument().NodeFromId("s"), nullptr);
}

} // namespace

namespace {

// A chain of 300000 nested divs: the id lookup must reach the deepest one, and destroying the
// window must free the chain.
TEST(PageElement, ADeepTreeGoesWithoutExhaustingTheStack)
{
    auto window = std::make_unique<CPageWindow>();
    CPageElement* e = &window->GetDocument().GetDocumentElement();
    for (int i = 0; i < 300000; ++i)
        e = e->AppendChild(page_create_element(window->GetDocument(), "div"));
    e->SetAttribute("id", "deepest");
    EXPECT_EQ(window->GetDocument().GetElementById("deepest"), e);
    // The window is destroyed here so that tearing down the deep chain is part of what is checked.
    window.reset();
}

} // namespace
