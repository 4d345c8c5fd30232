#include "platform/html/HtmlXml.h"

#include <cstdint>
#include <cstring>

#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>

#include "platform/services/PageBudget.h"
#include "platform/text/Ascii.h"
#include "platform/text/RegularFile.h"
#include "platform/text/Utf8.h"
#include "platform/xml/SafeXmlParser.h"

using namespace XERCES_CPP_NAMESPACE;

namespace {

class FirstErrorHandler : public ErrorHandler {
public:
    explicit FirstErrorHandler(HtmlXmlError& error) : m_error(error) {}
    void warning(const SAXParseException&) override {}
    void error(const SAXParseException& e) override { Keep(e); }
    void fatalError(const SAXParseException& e) override { Keep(e); }
    void resetErrors() override {}
    void Keep(const SAXParseException& e)
    {
        if (m_failed)
            return;
        m_failed = true;
        m_error.line = long(e.getLineNumber());
        m_error.column = long(e.getColumnNumber());
        m_error.reason = m_nextReason.empty() ? html_xml_to_utf8(e.getMessage()) : m_nextReason;
    }
    bool Failed() const { return m_failed; }
    std::string m_nextReason;

private:
    HtmlXmlError& m_error;
    bool m_failed = false;
};

const XMLCh kContentLineKey[] = u"vantri-content-line";
const XMLCh kScriptName[] = u"script";

class SafeParser : public CSafeXmlParser {
public:
    SafeParser(FirstErrorHandler& handler, std::shared_ptr<CXmlHeapMeter> heap)
        : CSafeXmlParser(handler, std::move(heap)), m_handler(handler)
    {
    }

    // A script element keeps the line where its content starts, for the errors of its code.
    void startElement(const XMLElementDecl& declaration, const unsigned int urlId, const XMLCh* const prefix,
                      const RefVectorOf<XMLAttr>& attributes, const XMLSize_t count, const bool isEmpty,
                      const bool isRoot) override
    {
        CSafeXmlParser::startElement(declaration, urlId, prefix, attributes, count, isEmpty, isRoot);
        DOMNode* element = isEmpty ? nullptr : getCurrentNode();
        if (!element || XMLString::compareIStringASCII(element->getNodeName(), kScriptName) != 0)
            return;
        const XMLFileLoc line = getScanner()->getLocator()->getLineNumber();
        element->setUserData(kContentLineKey, reinterpret_cast<void*>(std::uintptr_t(line)), nullptr);
    }

protected:
    void RefuseLongEntity(const std::string& name) override
    {
        m_handler.m_nextReason = "The entity '" + name + "' has too long a value";
    }
    void RefuseDocument(const std::string& reason) override { m_handler.m_nextReason = reason; }

private:
    FirstErrorHandler& m_handler;
};

std::string node_name(const DOMNode* node)
{
    return html_xml_to_utf8(node->getNodeName());
}

void escape_into(std::string& out, const std::string& text, bool attribute)
{
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"':
            if (attribute) {
                out += "&quot;";
                break;
            }
            [[fallthrough]];
        default: out += c;
        }
    }
}

} // namespace

std::string html_xml_to_utf8(const XMLCh* text)
{
    return text ? utf8_from_utf16(text) : std::string();
}

HtmlXmlString html_xml_from_utf8(std::string_view text)
{
    HtmlXmlString out = utf16_from_utf8(text);
    // A NUL would end the text early in Xerces' strings.
    for (XMLCh& c : out)
        if (c == 0)
            c = 0xFFFD;
    return out;
}

void HtmlXmlDocumentRelease::operator()(DOMDocument* document) const
{
    if (document)
        html_xml_guarded(false, [document] {
            document->release();
            return true;
        });
}

HtmlXmlDocumentPtr html_xml_parse(std::string_view text, const std::string& systemId, HtmlXmlError& error)
{
    error = HtmlXmlError();
    if (text.size() > HTML_XML_TEXT_LIMIT) {
        error.reason = "The document is larger than " + std::to_string(HTML_XML_TEXT_LIMIT) + " bytes";
        return nullptr;
    }
    FirstErrorHandler handler(error);
    auto heap = std::make_shared<CXmlHeapMeter>();
    heap->ChargeTo(&CPageBudget::Get());
    DOMDocument* document = html_xml_guarded<DOMDocument*>(nullptr, [&]() -> DOMDocument* {
        SafeParser parser(handler, heap);
        parser.ParseText(text, systemId.c_str());
        XMLFileLoc line = 0, column = 0;
        if (parser.RefusedPlace(line, column)) {
            error.line = long(line);
            error.column = long(column);
        }
        if (handler.Failed() || parser.getErrorCount() > 0)
            return nullptr;
        return parser.adoptDocument();
    });
    if (!document && error.reason.empty())
        error.reason = handler.m_nextReason.empty() ? "The document could not be parsed" : handler.m_nextReason;
    error.overBudget = !document && heap->BudgetRefused();
    return HtmlXmlDocumentPtr(document, HtmlXmlDocumentRelease{document ? std::move(heap) : nullptr});
}

long html_xml_content_line(const DOMNode* node)
{
    const void* line = node ? node->getUserData(kContentLineKey) : nullptr;
    return line ? long(reinterpret_cast<std::uintptr_t>(line)) : 1;
}

HtmlXmlDocumentPtr html_xml_create()
{
    auto heap = std::make_shared<CXmlHeapMeter>();
    heap->ChargeTo(&CPageBudget::Get());
    DOMDocument* document = html_xml_guarded<DOMDocument*>(nullptr, [&]() -> DOMDocument* {
        static const XMLCh ls[] = {'L', 'S', 0};
        DOMImplementation* impl = DOMImplementationRegistry::getDOMImplementation(ls);
        return impl ? impl->createDocument(heap.get()) : nullptr;
    });
    return HtmlXmlDocumentPtr(document, HtmlXmlDocumentRelease{document ? std::move(heap) : nullptr});
}

bool html_read_regular_file(const std::string& path, std::size_t limit, std::string& text, std::string& why,
                            const std::string& name)
{
    const std::string& named = name.empty() ? path : name;
    // A FIFO named here must not hang the page.
    int cause = 0;
    switch (read_regular_file(path, limit, text, cause)) {
    case RegularFileStatus::Ok:
        return true;
    case RegularFileStatus::Missing:
    case RegularFileStatus::CannotOpen:
        why = std::string("cannot open ") + named + ": " + std::strerror(cause);
        return false;
    case RegularFileStatus::NotRegular:
        why = named + " is not a regular file";
        return false;
    case RegularFileStatus::TooLarge:
        why = named + " is larger than " + std::to_string(limit) + " bytes";
        return false;
    case RegularFileStatus::CannotRead:
        why = std::string("cannot read ") + named + ": " + std::strerror(cause);
        return false;
    }
    return false;
}

std::string html_xml_serialize_children(const DOMNode* root)
{
    std::string out;
    if (!root)
        return out;
    // Iterative: a deep document must not exhaust the stack.
    const DOMNode* n = root->getFirstChild();
    while (n) {
        switch (n->getNodeType()) {
        case DOMNode::ELEMENT_NODE: {
            out += '<' + node_name(n);
            const DOMNamedNodeMap* attrs = n->getAttributes();
            for (XMLSize_t i = 0; attrs && i < attrs->getLength(); ++i) {
                const DOMNode* a = attrs->item(i);
                out += ' ' + node_name(a) + "=\"";
                escape_into(out, html_xml_to_utf8(a->getNodeValue()), true);
                out += '"';
            }
            out += n->getFirstChild() ? ">" : "/>";
            break;
        }
        case DOMNode::TEXT_NODE: escape_into(out, html_xml_to_utf8(n->getNodeValue()), false); break;
        case DOMNode::CDATA_SECTION_NODE: out += "<![CDATA[" + html_xml_to_utf8(n->getNodeValue()) + "]]>"; break;
        case DOMNode::COMMENT_NODE: out += "<!--" + html_xml_to_utf8(n->getNodeValue()) + "-->"; break;
        default: break;
        }
        if (n->getFirstChild()) {
            n = n->getFirstChild();
            continue;
        }
        // Climb, closing every element whose last child is done, to the next sibling.
        const DOMNode* next = nullptr;
        while (n && n != root) {
            if (n->getNodeType() == DOMNode::ELEMENT_NODE && n->getFirstChild())
                out += "</" + node_name(n) + '>';
            if (n->getNextSibling()) {
                next = n->getNextSibling();
                break;
            }
            n = n->getParentNode();
        }
        n = next;
    }
    return out;
}

std::string html_xml_serialize_node(const DOMNode* node)
{
    std::string out;
    if (!node)
        return out;
    switch (node->getNodeType()) {
    case DOMNode::ELEMENT_NODE: {
        out += '<' + node_name(node);
        const DOMNamedNodeMap* attrs = node->getAttributes();
        for (XMLSize_t i = 0; attrs && i < attrs->getLength(); ++i) {
            out += ' ' + node_name(attrs->item(i)) + "=\"";
            escape_into(out, html_xml_to_utf8(attrs->item(i)->getNodeValue()), true);
            out += '"';
        }
        if (!node->getFirstChild())
            return out + "/>";
        return out + '>' + html_xml_serialize_children(node) + "</" + node_name(node) + '>';
    }
    case DOMNode::TEXT_NODE: escape_into(out, html_xml_to_utf8(node->getNodeValue()), false); return out;
    case DOMNode::CDATA_SECTION_NODE: return "<![CDATA[" + html_xml_to_utf8(node->getNodeValue()) + "]]>";
    case DOMNode::COMMENT_NODE: return "<!--" + html_xml_to_utf8(node->getNodeValue()) + "-->";
    case DOMNode::ATTRIBUTE_NODE: return html_xml_to_utf8(node->getNodeValue());
    default: return html_xml_serialize_children(node);
    }
}
