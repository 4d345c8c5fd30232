#include "platform/xml/SafeXmlParser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "platform/text/Utf8.h"

using namespace XERCES_CPP_NAMESPACE;

namespace {

class FatalErrors : public ErrorHandler {
public:
    void warning(const SAXParseException&) override {}
    void error(const SAXParseException&) override {}
    void fatalError(const SAXParseException& e) override { messages.push_back(utf8_from_utf16(e.getMessage())); }
    void resetErrors() override {}
    std::vector<std::string> messages;
};

class NotingParser : public CSafeXmlParser {
public:
    explicit NotingParser(ErrorHandler& handler) : CSafeXmlParser(handler) {}
    std::vector<std::string> refused;

protected:
    void RefuseLongEntity(const std::string& name) override { refused.push_back(name); }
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

} // namespace
