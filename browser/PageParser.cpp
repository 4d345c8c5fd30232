/*
 * Turns a page file's text into an XHTML document, then mirrors its element tree into a
 * CPageDocument and hands the parts that are more than elements to a CPageParts. page_parse comes
 * first; page_take_elements walks the DOM it returns depth-first with an explicit stack of open
 * elements. An embed or object is handed over only once its subtree is built, and an xml island or
 * script is handed over with its content, which is never descended into. page_load_island is
 * called separately with the text and flag an island was handed.
 */
#include "browser/PageParser.h"

#include <cctype>
#include <vector>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include "platform/html/PageDocument.h"
#include "platform/html/PageElement.h"
#include "platform/html/XmlIsland.h"
#include "platform/text/Ascii.h"

using XERCES_CPP_NAMESPACE::DOMDocument;
using XERCES_CPP_NAMESPACE::DOMNode;

namespace {

// The text and CDATA directly under node.
std::string text_of(const DOMNode* node)
{
    // Only direct children count: text inside nested elements is skipped.
    std::string text;
    for (const DOMNode* c = node->getFirstChild(); c; c = c->getNextSibling())
        if (c->getNodeType() == DOMNode::TEXT_NODE || c->getNodeType() == DOMNode::CDATA_SECTION_NODE)
            text += html_xml_to_utf8(c->getNodeValue());
    return text;
}

bool has_element_child(const DOMNode* node)
{
    for (const DOMNode* c = node->getFirstChild(); c; c = c->getNextSibling())
        if (c->getNodeType() == DOMNode::ELEMENT_NODE)
            return true;
    return false;
}

// An empty string counts as blank.
bool is_blank(const std::string& text)
{
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            return false;
    return true;
}

void copy_attributes(const DOMNode* from, CPageElement& to)
{
    if (const auto* attrs = from->getAttributes())
        for (XMLSize_t i = 0; i < attrs->getLength(); ++i)
            to.SetAttribute(html_xml_to_utf8(attrs->item(i)->getNodeName()), html_xml_to_utf8(attrs->item(i)->getNodeValue()));
}

} // namespace

HtmlXmlDocumentPtr page_parse(const std::string& text, const std::string& pagePath, std::string& error)
{
    HtmlXmlError parseError;
    HtmlXmlDocumentPtr page = html_xml_parse(text, pagePath, parseError);
    if (!page) {
        // For example, "page.xhtml:3:7: " followed by the parser's reason.
        error = pagePath + ":" + std::to_string(parseError.line) + ":" + std::to_string(parseError.column) + ": " +
                parseError.reason;
        return nullptr;
    }
    const DOMNode* root = page->getDocumentElement();
    // Lower-cased first, so a root named HTML is accepted too.
    if (!root || ascii_lower(html_xml_to_utf8(root->getNodeName())) != "html") {
        error = pagePath + " is not an XHTML page (its root element is not html)";
        return nullptr;
    }
    return page;
}

void page_take_elements(const DOMDocument& page, CPageDocument& document, CPageParts& parts)
{
    const DOMNode* root = page.getDocumentElement();
    CPageElement& top = document.GetDocumentElement();
    // The page root becomes no child: its attributes go to the document's existing root element.
    copy_attributes(root, top);
    struct Frame {
        const DOMNode* node;
        CPageElement* element;
    };
    std::vector<Frame> stack;
    const DOMNode* node = root->getFirstChild();
    CPageElement* parent = &top;
    // The stack holds the open elements; the walk ends when there is no next node and no open
    // element is left.
    while (node || !stack.empty()) {
        // No next node means the top frame's children are all visited, so its end tag is reached
        // here, after any parameters inside it were built.
        if (!node) {
            Frame done = stack.back();
            stack.pop_back();
            parent = done.element->GetParent();
            std::string tag = ascii_lower(html_xml_to_utf8(done.node->getNodeName()));
            if (tag == "embed")
                parts.TakeEmbed(*done.element);
            else if (tag == "object")
                parts.TakeObject(*done.element);
            node = done.node->getNextSibling();
            continue;
        }
        // Text, comments and other non-element nodes outside an island or script are dropped.
        if (node->getNodeType() != DOMNode::ELEMENT_NODE) {
            node = node->getNextSibling();
            continue;
        }
        std::string tag = ascii_lower(html_xml_to_utf8(node->getNodeName()));
        CPageElement* element = parent->AppendChild(page_create_element(document, tag));
        copy_attributes(node, *element);
        if (tag == "body") {
            std::string color;
            if (element->GetAttribute("bgcolor", color))
                document.SetBgColor(color);
        }
        // Neither is pushed, so their children never become page elements, and the walk goes on
        // with the next sibling.
        if (tag == "xml" || tag == "script") {
            // Their content is theirs, not the page's.
            if (tag == "xml") {
                bool elements = has_element_child(node);
                // An island holding only whitespace text gets that text with hasInline false.
                std::string inlineText = elements ? html_xml_serialize_children(node) : text_of(node);
                parts.TakeIsland(*element, inlineText, elements || !is_blank(inlineText));
            } else {
                parts.TakeScript(*element, text_of(node), html_xml_content_line(node));
            }
            node = node->getNextSibling();
            continue;
        }
        stack.push_back({node, element});
        parent = element;
        node = node->getFirstChild();
    }
}

// A src attribute wins over inline text, and an element that is not an island counts as loaded.
bool page_load_island(CPageElement& element, const std::string& inlineText, bool hasInline)
{
    CXmlIsland* island = element.AsIsland();
    if (!island)
        return true; // nothing to load
    std::string src;
    if (element.GetAttribute("src", src))
        return island->GetXmlDocument().Load(src);
    if (hasInline)
        return island->LoadInline(inlineText);
    return true;
}
