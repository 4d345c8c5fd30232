#pragma once

#include <string>

#include "platform/html/HtmlXml.h"

class CPageDocument;
class CPageElement;

// The page parser of vantri-browser: a page file's text as a well-formed XHTML document, and its
// elements as the page document's element tree, each handed to whoever plays the page as a
// browser meets it while parsing.

// The parts of a page that are more than elements, in document order: an embed or an object once
// its end tag is reached (after its parameters), an island or a script with its content.
class CPageParts {
public:
    virtual ~CPageParts() = default;
    virtual void TakeEmbed(CPageElement& element) = 0;
    virtual void TakeObject(CPageElement& element) = 0;
    // inlineText: the island's content as text (its elements written out); hasInline: whether it
    // has any beyond blanks.
    virtual void TakeIsland(CPageElement& element, const std::string& inlineText, bool hasInline) = 0;
    // firstLine: the page's line where the inline text starts.
    virtual void TakeScript(CPageElement& element, const std::string& inlineText, long firstLine) = 0;
};

// Parses the text of the page at pagePath (named in errors); null with the reason in error when it
// is not well-formed or its root element is not html. A holder of CXmlPlatform must be alive.
HtmlXmlDocumentPtr page_parse(const std::string& text, const std::string& pagePath, std::string& error);

// Builds the parsed page's elements under the document's root element, which takes the page root's
// attributes; a body's bgcolor becomes the document's. The content of islands and scripts is
// theirs, not the page's.
void page_take_elements(const XERCES_CPP_NAMESPACE::DOMDocument& page, CPageDocument& document, CPageParts& parts);

// Loads an island from its src (through the document's resolver), else from its inline text;
// false, with the island's parseError set, when that fails. An island of neither stays empty.
bool page_load_island(CPageElement& island, const std::string& inlineText, bool hasInline);
