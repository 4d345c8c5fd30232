#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include <xercesc/dom/DOMDocument.hpp>

#include "platform/xml/XmlHeapMeter.h"
#include "platform/xml/XmlPlatform.h"

// Xerces-C as the page layer uses it: text conversion, a guard that keeps Xerces exceptions
// inside this layer, and one safe way to parse a text that came from outside (page files, data
// islands, scripts): no validation, no namespaces, no DTD loaded, no external entity read, entity
// expansion limited, and the text's size capped before anything is parsed.

using HtmlXmlString = std::basic_string<XMLCh>;

std::string html_xml_to_utf8(const XMLCh* text);
HtmlXmlString html_xml_from_utf8(std::string_view text);

// Where and why a parse failed.
struct HtmlXmlError {
    long line = 0;
    long column = 0;
    std::string reason;
    // The page's memory budget could not afford the document (the reason says so).
    bool overBudget = false;
};

// Documents released with their own release(); the meter they live on goes after them.
struct HtmlXmlDocumentRelease {
    std::shared_ptr<CXmlHeapMeter> heap;
    void operator()(XERCES_CPP_NAMESPACE::DOMDocument* document) const;
};
using HtmlXmlDocumentPtr = std::unique_ptr<XERCES_CPP_NAMESPACE::DOMDocument, HtmlXmlDocumentRelease>;

constexpr std::size_t HTML_XML_TEXT_LIMIT = 64u << 20;       // bytes of one document

// Parses text as a standalone document of the page; null with the first fatal error in error. A
// holder of CXmlPlatform must be alive. The document lives on a heap meter of its own (its
// deleter's), which charges the page's budget (CPageBudget): a document the budget cannot afford
// is refused where it passes it.
HtmlXmlDocumentPtr html_xml_parse(std::string_view text, const std::string& systemId, HtmlXmlError& error);
// The line of the text where a script element's content starts (the end of its start tag), as
// html_xml_parse found it; 1 for any other node.
long html_xml_content_line(const XERCES_CPP_NAMESPACE::DOMNode* node);
// An empty document of the page to build into, on a heap meter of its own charged like a parsed
// one's.
HtmlXmlDocumentPtr html_xml_create();

// The children of node written out as XML text (elements, attributes, text, CDATA, comments).
std::string html_xml_serialize_children(const XERCES_CPP_NAMESPACE::DOMNode* node);
// The node itself with its subtree (an attribute: its value).
std::string html_xml_serialize_node(const XERCES_CPP_NAMESPACE::DOMNode* node);

// Reads a whole regular file of at most HTML_XML_TEXT_LIMIT bytes; false with the reason in why,
// which names the file as name (as the page wrote it; empty: the path). A device, a FIFO or a
// directory is refused without blocking on it.
bool html_read_regular_file(const std::string& path, std::size_t limit, std::string& text, std::string& why,
                            const std::string& name = {});

template <class T, class F>
T html_xml_guarded(T fallback, F&& f) noexcept
{
    try {
        return f();
    } catch (...) {
        // Xerces throws DOM, XML and SAX exceptions and its own out-of-memory; none leaves here.
    }
    return fallback;
}
