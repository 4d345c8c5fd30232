#include "platform/xml/SafeXmlParser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "platform/services/PageBudget.h"
#include "platform/text/Utf8.h"
#include "support/PageBudgetLimit.h"

using namespace XERCES_CPP_NAMESPACE;

namespace {

class FatalErrors : public ErrorHandler {
public:
    void warning(const SAXParseException&) override {}
    void error(const SAXParseException&) override {}
    void fatalError(const SAXParseException& e) override
    {
        messages.push_back(utf8_from_utf16(e.getMessage()));
        places.push_back({e.getLineNumber(), e.getColumnNumber()});
    }
    void resetErrors() override {}
    std::vector<std::string> messages;
    std::vector<std::pair<XMLFileLoc, XMLFileLoc>> places;
};

class NotingParser : public CSafeXmlParser {
public:
    explicit NotingParser(ErrorHandler& handler, std::shared_ptr<CXmlHeapMeter> heap = nullptr)
        : CSafeXmlParser(handler, std::move(heap))
    {
    }
    std::vector<std::string> refused;
    std::vector<std::string> reasons;

protected:
    void RefuseLongEntity(const std::string& name) override { refused.push_back(name); }
    void RefuseDocument(const std::string& reason) override { reasons.push_back(reason); }
};

class SafeXmlParserTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { XMLPlatformUtils::Initialize(); }
    static void TearDownTestSuite() { XMLPlatformUtils::Terminate(); }

    // The root element's text content, or "" when the parse failed.
    std::string Parse(const std::string& text)
    {
        MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), text.size(), "test", false);
        parser.parse(source);
        DOMDocument* document = parser.getDocument();
        if (!errors.messages.empty() || !document || !document->getDocumentElement())
            return "";
        return utf8_from_utf16(document->getDocumentElement()->getTextContent());
    }

    FatalErrors errors;
    NotingParser parser{errors};
};

TEST_F(SafeXmlParserTest, ReadsAPlainDocumentWithItsInternalEntities)
{
    EXPECT_EQ(Parse("<!DOCTYPE a [<!ENTITY x \"ok\">]><a>&x;&x;</a>"), "okok");
    EXPECT_TRUE(errors.messages.empty());
    EXPECT_TRUE(parser.refused.empty());
}

TEST_F(SafeXmlParserTest, ReadsNothingOutsideTheText)
{
    EXPECT_EQ(Parse("<!DOCTYPE a SYSTEM \"/etc/hostname\" [<!ENTITY x SYSTEM \"/etc/hostname\">]><a>[&x;]</a>"), "[]");
    EXPECT_TRUE(errors.messages.empty());
}

TEST_F(SafeXmlParserTest, StopsAtAnEntityValueOverTheLimitAndNamesIt)
{
    std::string value(CSafeXmlParser::ENTITY_VALUE_LIMIT + 1, 'x');
    EXPECT_EQ(Parse("<!DOCTYPE a [<!ENTITY big \"" + value + "\">]><a>&big;</a>"), "");
    EXPECT_EQ(parser.refused, std::vector<std::string>{"big"});
    EXPECT_EQ(errors.messages.size(), 1u);
}

TEST_F(SafeXmlParserTest, StopsAnExpansionBomb)
{
    EXPECT_EQ(Parse("<!DOCTYPE a [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                    "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>"
                    "<a>&d;</a>"),
              "");
    EXPECT_FALSE(errors.messages.empty());
    EXPECT_TRUE(parser.refused.empty());
}

// Every element and attribute name Xerces keeps in one table per document, whose lists grow
// with the names: a text of many different names took time that grew with their square (50,000
// attributes of one element, or one each of 50,000 elements: seconds; a page of 16 MB: half an
// hour). Past NAME_LIMIT different names, or with a default value in its document type, whose
// attributes Xerces builds again for every declaration and copies into every element, a text is
// refused at the place it went too far.
struct NamesCase {
    const char* what;
    std::string text;
    std::string reason; // empty: the text parses
    XMLFileLoc line = 1, column = 0; // where the limit passed, for a text held in memory
};

std::string names(const char* prefix, std::size_t count, const char* before, const char* after)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += before;
        text += prefix;
        text += std::to_string(i);
        text += after;
    }
    return text;
}

TEST_F(SafeXmlParserTest, RefusesTextsOfTooManyNamesOrWithDefaultAttributes)
{
    const std::size_t limit = CSafeXmlParser::NAME_LIMIT;
    const std::string many = "the text uses more than " + std::to_string(limit) + " different element and attribute names";
    const std::string wide = "<a" + names("x", limit, " ", "=''") + "/>";
    // The name that passed the limit, on the second line of its tag, after a multi-byte character.
    const std::string folded = "<a\n\u00e9='' " + names("x", limit - 1, " ", "=''") + "/>";
    const std::string elements = "<a>\n" + names("e", limit, "<", "/>") + "</a>";
    const std::string attributes = "<a>" + names("x", limit, "<e ", "=''/>") + "</a>";
    const std::vector<NamesCase> cases = {
        {"one element with all the names", "<a" + names("x", limit - 1, " ", "=''") + "/>", ""},
        {"one element with a name too many", wide, many, 1, XMLFileLoc(wide.find(" x4095=") + 2)},
        {"a name too many on the next line", folded, many, 2,
         XMLFileLoc(folded.find(" x4094=") + 2 - folded.find('\n') - 2)},
        {"an attribute of its own on each element", attributes, many, 1,
         XMLFileLoc(attributes.find(" x4094=") + 2)},
        {"elements of their own names", elements, many, 2, XMLFileLoc(elements.find("<e4095/>") + 2 - 4)},
        {"the same names over and over", "<a>" + names("", 20000, "<e x='", "' y=''/>") + "</a>", ""},
        {"entities of their own names", "<!DOCTYPE a [" + names("n", limit, "<!ENTITY ", " 'v'>") + "]><a/>", many},
        {"names in a content model", "<!DOCTYPE a [<!ELEMENT a (a" + names("x", limit, "|", "") + ")*>]><a/>", many},
        {"names declared and named in content models",
         "<!DOCTYPE a [" + names("x", limit - 1, "<!ELEMENT ", " (a|x0)*>") + "]><a/>", ""},
        {"attributes declared without a default", "<!DOCTYPE a [<!ATTLIST a t CDATA #IMPLIED>]><a t='1'/>", ""},
        {"a default value", "<!DOCTYPE a [<!ATTLIST a t CDATA 'v'>]><a/>",
         "default attribute values are not accepted (the attribute \"t\" of \"a\")"},
        {"a fixed value", "<!DOCTYPE a [<!ATTLIST a t CDATA #FIXED 'v'>]><a/>",
         "default attribute values are not accepted (the attribute \"t\" of \"a\")"},
    };
    for (const NamesCase& c : cases) {
        SCOPED_TRACE(c.what);
        errors.messages.clear();
        errors.places.clear();
        parser.reasons.clear();
        parser.ParseText(c.text, "test");
        if (c.reason.empty()) {
            EXPECT_TRUE(errors.messages.empty());
            EXPECT_TRUE(parser.reasons.empty());
            continue;
        }
        EXPECT_EQ(parser.reasons, std::vector<std::string>{c.reason}) << ::testing::PrintToString(errors.messages);
        ASSERT_EQ(errors.places.size(), 1u);
        XMLFileLoc line = errors.places[0].first, column = errors.places[0].second;
        parser.RefusedPlace(line, column);
        EXPECT_EQ(line, c.line);
        if (c.column) {
            EXPECT_EQ(column, c.column);
        }
    }
}

// A document type is read within a bound of memory: Xerces builds a whole declaration before it
// reports it, so a content model of a million names would take a gigabyte before anything could
// count them. Past the bound the parse stops, at the allocation that would pass it.
TEST_F(SafeXmlParserTest, ReadsADocumentTypeWithinItsMemoryBound)
{
    const std::size_t bound = CSafeXmlParser::DOCTYPE_MEMORY_LIMIT;
    const std::string over = "the document type takes more than " + std::to_string(bound >> 20) + " MB of memory";
    std::string repeated = "<!DOCTYPE a [<!ELEMENT a (b";
    for (int i = 0; i < 1000000; ++i)
        repeated += "|b";
    repeated += ")*>]><a/>";
    struct Case {
        const char* what;
        std::string text;
        std::string reason; // empty: the text parses
    };
    const std::vector<Case> cases = {
        {"one name a million times", repeated, over},
        {"300,000 different names", "<!DOCTYPE a [<!ELEMENT a (a" + names("x", 300000, "|", "") + ")*>]><a/>", over},
        {"a declaration for each of 4,000 names, with attributes",
         "<!DOCTYPE a [" + names("x", 4000, "<!ELEMENT ", " (#PCDATA|a)*>") +
             names("x", 4000, "<!ATTLIST ", " t CDATA #IMPLIED u (p|q) #IMPLIED>") + "]><a/>",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FatalErrors errors;
        NotingParser parser{errors};
        MemBufInputSource source(reinterpret_cast<const XMLByte*>(c.text.data()), c.text.size(), "test", false);
        parser.parse(source);
        if (c.reason.empty()) {
            EXPECT_TRUE(errors.messages.empty()) << errors.messages.front();
        } else {
            EXPECT_EQ(parser.reasons, std::vector<std::string>{c.reason});
            EXPECT_EQ(errors.messages.size(), 1u);
        }
        // What the parser holds besides the document type stays well under a megabyte here.
        EXPECT_LT(parser.GetHeap()->Peak(), bound + (std::size_t(1) << 20));
    }
}

// A page's document charges the page's budget for every byte its meter holds, and gives all of
// it back as it goes. A parse that the budget cannot afford stops at the allocation that would
// pass it, with the budget's reason, and leaves nothing charged once its meter goes.
TEST_F(SafeXmlParserTest, APageDocumentChargesThePageBudget)
{
    std::string text = "<a>";
    for (int i = 0; i < 20000; ++i)
        text += "<b c=\"" + std::to_string(i) + "\">some text</b>";
    text += "</a>";
    struct Case {
        const char* what;
        std::size_t room; // the budget beyond what is charged already
        bool refused;
    };
    const Case cases[] = {{"room for it", std::size_t(64) << 20, false}, {"room for a part", std::size_t(256) << 10, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = CPageBudget::Get().GetUsed();
        CPageBudgetLimit budget(before + c.room);
        {
            auto heap = std::make_shared<CXmlHeapMeter>();
            heap->ChargeTo(&CPageBudget::Get());
            FatalErrors errors;
            NotingParser parser{errors, heap};
            MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), text.size(), "test", false);
            parser.parse(source);
            EXPECT_EQ(heap->BudgetRefused(), c.refused);
            EXPECT_EQ(parser.reasons, c.refused ? std::vector<std::string>{CPageBudget::Get().RefusalText()}
                                                : std::vector<std::string>{});
            EXPECT_EQ(errors.messages.size(), c.refused ? 1u : 0u);
            EXPECT_LE(CPageBudget::Get().GetPeak(), before + c.room) << "charged before it was spent";
            EXPECT_GE(CPageBudget::Get().GetUsed(), before + heap->InUse()) << "every byte the meter holds";
        }
        EXPECT_EQ(CPageBudget::Get().GetUsed(), before);
    }
}

} // namespace
