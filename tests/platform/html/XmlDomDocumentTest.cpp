/*
 * Checks CXmlDomDocument. It covers parsing with the error's line, column, source text and reason,
 * limits on names and document types, refusal to read external DTDs or entities, lookup by id,
 * tree edits on the Xerces DOMNode pointers it hands out, and loading files only through a
 * resolver. A failed parse or load leaves the document with no root element. An edit that would
 * break the tree returns false and changes nothing. Each load after the first raises a generation
 * counter, which marks nodes from earlier content as stale.
 */
#include <sys/stat.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/html/XmlDomDocument.h"
#include "support/ModelFixtures.h"

namespace {

using XERCES_CPP_NAMESPACE::DOMNode;

// Serves every path as given: the document's own checks are what these tests look at.
bool any_path(const std::string& url, std::string& path, std::string&)
{
    // Copies the URL into the path and allows it, leaving the reason untouched.
    path = url;
    return true;
}

// Lines count from one. A line of 0 means there is nothing to point at, as with a good parse or
// empty text.
struct ParseCase {
    const char* name;
    const char* text;
    bool ok;
    long line;          // of the error
    const char* srcText; // the failing line
};

class XmlParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(XmlParse, ReportsWhereItFailed)
{
    const ParseCase& c = GetParam();
    CXmlDomDocument doc;
    EXPECT_EQ(doc.LoadXml(c.text), c.ok);
    const XmlParseError& e = doc.GetParseError();
    if (c.ok) {
        EXPECT_EQ(e.errorCode, 0);
        return;
    }
    EXPECT_EQ(e.errorCode, XML_ERROR_SYNTAX);
    EXPECT_EQ(e.line, c.line);
    EXPECT_EQ(e.srcText, c.srcText);
    EXPECT_FALSE(e.reason.empty());
    EXPECT_EQ(doc.GetDocumentElement(), nullptr); // a failed load leaves an empty document
}

// UnclosedTag is reported at the end tag that finds Solid still open. CrLfLines shows that CR LF
// counts as one break and is left out of srcText. EntityBomb nests entities tenfold from ten
// characters, so &e; would expand to 100000 characters, and the error lands on the line that uses
// it.
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlParse,
    ::testing::Values(
        ParseCase{"WellFormed", "<Scene id=\"s\">\n  <Solid id=\"a\"/>\n</Scene>", true, 0, ""},
        ParseCase{"UnclosedTag", "<Scene>\n  <Solid id=\"a\">\n</Scene>", false, 3, "</Scene>"},
        ParseCase{"BadAttribute", "<Scene>\n<Solid id=a/>\n</Scene>", false, 2, "<Solid id=a/>"},
        ParseCase{"CrLfLines", "<a>\r\n<b>\r\n</a>\r\n", false, 3, "</a>"},
        // No line to point at: the reason says what the text is.
        ParseCase{"Empty", "", false, 0, ""},
        ParseCase{"EntityBomb",
                  "<!DOCTYPE a [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                  "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">"
                  "<!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">]>\n<a>&e;</a>",
                  false, 2, "<a>&e;</a>"}),
    [](const auto& info) { return std::string(info.param.name); });

// An island is held to the parser's limits on names and document types: refused where the text
// went too far, with the reason.
TEST(XmlDomDocument, RefusesTextsOfTooManyNamesOrWithDefaultAttributes)
{
    // One element with attributes x0 to x4096. With a and b, this passes the limit of 4096
    // distinct names at x4094, the 4097th name.
    std::string wide = "<b";
    for (int i = 0; i <= 4096; ++i)
        wide += " x" + std::to_string(i) + "=''";
    wide += "/>";
    // A document type that would take more memory than the parser allows it.
    std::string model = "<!ELEMENT a (b";
    for (int i = 0; i < 1000000; ++i)
        model += "|b";
    model += ")*>";
    struct Case {
        std::string text;
        long line, linepos;
        std::string srcText, reason;
    };
    const Case cases[] = {
        // At the name that passed the limit (a, b and x0 to x4093 came before).
        {"<a>\n" + wide + "\n</a>", 2, long(wide.find(" x4094=")) + 2, wide,
         "the text uses more than 4096 different element and attribute names"},
        {"<!DOCTYPE a [\n<!ATTLIST a t CDATA 'v'>]>\n<a/>", 2, 0, "<!ATTLIST a t CDATA 'v'>]>",
         "default attribute values are not accepted (the attribute \"t\" of \"a\")"},
        {"<!DOCTYPE a [\n" + model + "]>\n<a/>", 2, 0, model + "]>", "the document type takes more than 16 MB of memory"},
    };
    for (const Case& c : cases) {
        CXmlDomDocument doc;
        EXPECT_FALSE(doc.LoadXml(c.text));
        const XmlParseError& e = doc.GetParseError();
        EXPECT_EQ(e.errorCode, XML_ERROR_SYNTAX);
        EXPECT_EQ(e.line, c.line);
        // A linepos of 0 means the case does not fix the column.
        if (c.linepos) {
            EXPECT_EQ(e.linepos, c.linepos);
        }
        EXPECT_EQ(e.srcText, c.srcText);
        EXPECT_EQ(e.reason, c.reason);
        EXPECT_EQ(doc.GetDocumentElement(), nullptr);
    }
}

// The DOCTYPE points both an external subset and an external entity at a file written here.
// Neither is read, so &x; expands to nothing and the serialized text keeps only the element and
// its attribute.
TEST(XmlDomDocument, ReadsNoDtdOrExternalEntity)
{
    CTempDir dir;
    std::string secret = dir.Path("secret.txt");
    std::ofstream(secret) << "SECRET";
    CXmlDomDocument doc;
    ASSERT_TRUE(doc.LoadXml("<!DOCTYPE a SYSTEM \"" + secret + "\" [<!ENTITY x SYSTEM \"" + secret +
                            "\">]><a b=\"1\">&x;</a>"));
    EXPECT_EQ(doc.GetText(doc.GetDocumentElement()), "");
    EXPECT_EQ(doc.GetXml(), "<a b=\"1\"/>");
}

// Ids match exactly, with case, and the first in document order wins: the nested x comes before
// its later twin, "N" finds y, and an empty or unknown id gives null.
TEST(XmlDomDocument, NodeFromIdFindsTheFirstInDocumentOrder)
{
    CXmlDomDocument doc;
    ASSERT_TRUE(doc.LoadXml("<s><a><x id=\"n\" k=\"deep\"/></a><x id=\"n\" k=\"later\"/><y id=\"N\"/></s>"));
    std::string k;
    ASSERT_TRUE(doc.GetAttribute(doc.NodeFromId("n"), "k", k));
    EXPECT_EQ(k, "deep");
    EXPECT_EQ(CXmlDomDocument::NodeName(doc.NodeFromId("N")), "y"); // exact, case-sensitive
    EXPECT_EQ(doc.NodeFromId("missing"), nullptr);
    EXPECT_EQ(doc.NodeFromId(""), nullptr);
}

TEST(XmlDomDocument, EditsTheTree)
{
    CXmlDomDocument doc;
    ASSERT_TRUE(doc.LoadXml("<Scene id=\"s\"><Solid id=\"a\"/></Scene>"));
    DOMNode* scene = doc.NodeFromId("s");
    DOMNode* extra = doc.CreateElement("ExtraParam");
    ASSERT_NE(extra, nullptr);
    EXPECT_TRUE(doc.SetAttribute(extra, "name", "speed"));
    // The text keeps its raw <. Serialization escapes it, while GetText returns it unchanged.
    EXPECT_TRUE(doc.AppendChild(extra, doc.CreateTextNode("1 < 2")));
    EXPECT_TRUE(doc.AppendChild(scene, extra));
    EXPECT_EQ(doc.GetText(extra), "1 < 2");
    EXPECT_EQ(doc.GetXml(), "<Scene id=\"s\"><Solid id=\"a\"/><ExtraParam name=\"speed\">1 &lt; 2</ExtraParam></Scene>");

    DOMNode* replacement = doc.CreateElement("ExtraParam");
    EXPECT_TRUE(doc.SetText(replacement, "fast"));
    EXPECT_TRUE(doc.ReplaceChild(scene, replacement, extra));
    EXPECT_TRUE(doc.RemoveChild(scene, doc.NodeFromId("a")));
    EXPECT_TRUE(doc.SetAttribute(scene, "id", "t"));
    EXPECT_EQ(doc.GetXml(), "<Scene id=\"t\"><ExtraParam>fast</ExtraParam></Scene>");
    // A removed node stays usable.
    EXPECT_TRUE(doc.AppendChild(scene, extra));
    // RemoveAttribute reports whether the attribute was there, so removing it a second time
    // returns false.
    EXPECT_TRUE(doc.RemoveAttribute(scene, "id"));
    EXPECT_FALSE(doc.RemoveAttribute(scene, "id"));
    // Text of the document node is all text joined in document order: the replacement's "fast",
    // then the re-appended extra's "1 < 2".
    EXPECT_EQ(doc.GetText(doc.GetDocumentNode()), "fast1 < 2");
}

TEST(XmlDomDocument, RefusesWhatWouldBreakTheTree)
{
    CXmlDomDocument doc, other;
    ASSERT_TRUE(doc.LoadXml("<a id=\"a\"><b id=\"b\"/>t</a>"));
    ASSERT_TRUE(other.LoadXml("<o/>"));
    DOMNode* a = doc.NodeFromId("a");
    DOMNode* b = doc.NodeFromId("b");
    DOMNode* text = a->getLastChild();
    DOMNode* foreign = other.GetDocumentElement();
    // Every refused edit below is judged against this serialization, so none may change the tree
    // even in part.
    const std::string before = doc.GetXml();

    EXPECT_FALSE(doc.AppendChild(b, a)) << "an ancestor into its descendant";
    EXPECT_FALSE(doc.AppendChild(a, a)) << "an element into itself";
    EXPECT_FALSE(doc.AppendChild(b, b)) << "a leaf into itself";
    DOMNode* loose = doc.CreateElement("loose");
    EXPECT_FALSE(doc.AppendChild(loose, loose)) << "a detached element into itself";
    // The refused self-append must not have left the element attached.
    EXPECT_EQ(loose->getParentNode(), nullptr);
    EXPECT_FALSE(doc.ReplaceChild(a, a, b)) << "an element in place of its own child";
    // The document node already holds a root element, so a second one is refused.
    EXPECT_FALSE(doc.AppendChild(doc.GetDocumentNode(), doc.CreateElement("second"))) << "a second root";
    EXPECT_FALSE(doc.AppendChild(a, foreign)) << "a node of another document";
    EXPECT_FALSE(doc.AppendChild(text, doc.CreateElement("x"))) << "a child under text";
    EXPECT_FALSE(doc.AppendChild(a, nullptr));
    EXPECT_FALSE(doc.RemoveChild(b, a)) << "not its child";
    EXPECT_FALSE(doc.ReplaceChild(b, doc.CreateElement("x"), a)) << "not its child";
    // Element names must be valid XML names: a leading digit or an empty name gives null.
    EXPECT_EQ(doc.CreateElement("1bad"), nullptr);
    EXPECT_EQ(doc.CreateElement(""), nullptr);
    EXPECT_FALSE(doc.SetAttribute(a, "bad name", "v"));
    EXPECT_FALSE(doc.SetAttribute(text, "k", "v")) << "text has no attributes";
    // The document node takes no text.
    EXPECT_FALSE(doc.SetText(doc.GetDocumentNode(), "x"));
    std::string value;
    EXPECT_FALSE(doc.GetAttribute(a, "missing", value));
    EXPECT_EQ(doc.GetXml(), before);
}

TEST(XmlDomDocument, LoadsThroughTheResolverOnly)
{
    CTempDir dir;
    std::string file = dir.Path("scene.xml");
    std::ofstream(file) << "<Scene id=\"s\"/>";
    std::string fifo = dir.Path("fifo.xml");
    // A FIFO with no writer, which Load must refuse as unreadable.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    CXmlDomDocument refusing;
    // Without a resolver, a readable file is still refused as XML_ERROR_UNREADABLE.
    EXPECT_FALSE(refusing.Load(file)) << "no resolver: nothing is read";
    EXPECT_EQ(refusing.GetParseError().errorCode, XML_ERROR_UNREADABLE);

    CXmlDomDocument doc;
    doc.SetResolver(any_path);
    ASSERT_TRUE(doc.Load(file));
    // Taken after a good load, so that the failed loads below must raise it.
    std::uint64_t generation = doc.GetGeneration();
    EXPECT_NE(doc.NodeFromId("s"), nullptr);
    // A FIFO, a directory, a device and a missing file. Each must fail as unreadable, record the
    // URL it was given, and leave no root.
    for (const std::string& bad : {fifo, dir.Path(""), std::string("/dev/zero"), dir.Path("missing.xml")}) {
        EXPECT_FALSE(doc.Load(bad)) << bad;
        EXPECT_EQ(doc.GetParseError().errorCode, XML_ERROR_UNREADABLE) << bad;
        EXPECT_EQ(doc.GetParseError().url, bad);
        EXPECT_EQ(doc.GetDocumentElement(), nullptr);
    }
    EXPECT_GT(doc.GetGeneration(), generation) << "nodes of the earlier content are no longer valid";
}

} // namespace
