/*
 * Wraps a Xerces DOM document for a page's XML island: it loads text or a resolved file, records
 * parse errors with the offending source line, and edits the tree only for nodes it owns. Nodes
 * the page still refers to are pinned with counts. A removed subtree is handed to m_removed at
 * once if nothing in it is pinned; otherwise it waits in m_heldRemoved until Unpin or a periodic
 * sweep finds it free. Reset drops all of this together, and heap use right after a load is the
 * baseline for edit growth.
 */
#include "platform/html/XmlDomDocument.h"

#include <algorithm>
#include <unordered_map>

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>

#include "platform/xml/DomAncestry.h"

using namespace XERCES_CPP_NAMESPACE;

namespace {

// The next node in document order under root (preorder), or null.
const DOMNode* next_in_order(const DOMNode* node, const DOMNode* root)
{
    // Descends first; otherwise it climbs to the nearest ancestor with a next sibling, never past
    // root, so a walk from root stays inside its subtree.
    if (node->getFirstChild())
        return node->getFirstChild();
    while (node && node != root) {
        if (node->getNextSibling())
            return node->getNextSibling();
        node = node->getParentNode();
    }
    return nullptr;
}

std::string line_of(std::string_view text, long line)
{
    if (line < 1)
        return {};
    std::size_t start = 0;
    for (long l = 1; l < line; ++l) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos)
            return {};
        start = nl + 1;
    }
    std::size_t end = text.find('\n', start);
    std::string_view l = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // The '\r' of a Windows line ending is not part of the shown line.
    if (!l.empty() && l.back() == '\r')
        l.remove_suffix(1);
    return std::string(l);
}

} // namespace

CXmlDomDocument::CXmlDomDocument()
{
    Reset();
}

CXmlDomDocument::~CXmlDomDocument() = default;

void CXmlDomDocument::Reset()
{
    // Every node of the old content goes with it; page objects of it know they are stale.
    m_pins.clear();
    m_heldRemoved.clear();
    m_sweepCost = 0;
    m_releasesSinceSweep = 0;
    m_removed.Clear();
    m_document.reset();
    // Without a ready platform the document stays null, and every edit below refuses.
    if (m_platform.IsReady())
        m_document = html_xml_create();
    ++m_generation;
    // The fresh document's heap use becomes the baseline, so edit growth starts at 0.
    m_loadedBytes = HeapInUse();
}

std::size_t CXmlDomDocument::HeapInUse() const
{
    const CXmlHeapMeter* heap = m_document.get_deleter().heap.get();
    return m_document && heap ? heap->InUse() : 0;
}

std::int64_t CXmlDomDocument::GetEditGrowth() const
{
    // Can be negative when edits freed more than they made: 800 bytes now against 1000 at load
    // gives -200.
    return std::int64_t(HeapInUse()) - std::int64_t(m_loadedBytes);
}

bool CXmlDomDocument::Fail(long code, std::string reason, std::string_view text, long line, long column)
{
    m_parseError.errorCode = code;
    m_parseError.reason = std::move(reason);
    m_parseError.line = line;
    m_parseError.linepos = column;
    m_parseError.srcText = line_of(text, line);
    return false;
}

bool CXmlDomDocument::Load(const std::string& url)
{
    Reset();
    m_parseError = XmlParseError();
    m_parseError.url = url;
    std::string path, why, text;
    if (!m_resolver)
        return Fail(XML_ERROR_UNREADABLE, "The document cannot read files", {}, 0, 0);
    if (!m_resolver(url, path, why))
        return Fail(XML_ERROR_UNREADABLE, "cannot load " + url + ": " + why, {}, 0, 0);
    // The reader's reason names the file as the page wrote it.
    if (!html_read_regular_file(path, HTML_XML_TEXT_LIMIT, text, why, url))
        return Fail(XML_ERROR_UNREADABLE, why, {}, 0, 0);
    // An empty file has no line to point at: the parser's reason would name none of it.
    if (text.empty())
        return Fail(XML_ERROR_SYNTAX, url + " is empty", {}, 0, 0);
    // LoadXml clears m_parseError, url included, so the URL is saved and put back after it, on
    // success and failure alike.
    std::string keepUrl = url;
    bool ok = LoadXml(text);
    m_parseError.url = keepUrl;
    return ok;
}

bool CXmlDomDocument::LoadXml(std::string_view text)
{
    Reset();
    m_parseError = XmlParseError();
    if (!m_platform.IsReady())
        return Fail(XML_ERROR_UNREADABLE, "The XML parser is not available", {}, 0, 0);
    if (text.empty())
        return Fail(XML_ERROR_SYNTAX, "the document is empty", {}, 0, 0);
    HtmlXmlError error;
    HtmlXmlDocumentPtr parsed = html_xml_parse(text, "island", error);
    if (!parsed)
        return Fail(error.overBudget ? XML_ERROR_MEMORY : XML_ERROR_SYNTAX, error.reason, text, error.line, error.column);
    m_document = std::move(parsed);
    // The baseline is taken after the parsed tree replaces the empty one Reset made.
    m_loadedBytes = HeapInUse();
    return true;
}

DOMNode* CXmlDomDocument::GetDocumentNode() const
{
    return m_document.get();
}

DOMElement* CXmlDomDocument::GetDocumentElement() const
{
    return m_document ? m_document->getDocumentElement() : nullptr;
}

bool CXmlDomDocument::Owns(const DOMNode* node) const
{
    return node && m_document && (node == m_document.get() || node->getOwnerDocument() == m_document.get());
}

DOMElement* CXmlDomDocument::NodeFromId(std::string_view id) const
{
    if (!m_document)
        return nullptr;
    HtmlXmlString wanted = html_xml_from_utf8(id);
    static const XMLCh idName[] = {'i', 'd', 0};
    // Walks every node in document order and returns the first element whose id attribute equals
    // id exactly.
    for (const DOMNode* n = m_document.get(); n; n = next_in_order(n, m_document.get())) {
        if (n->getNodeType() != DOMNode::ELEMENT_NODE)
            continue;
        auto* element = static_cast<const DOMElement*>(n);
        const DOMAttr* attr = element->getAttributeNode(idName);
        if (attr && wanted == attr->getValue())
            return const_cast<DOMElement*>(element);
    }
    return nullptr;
}

DOMElement* CXmlDomDocument::CreateElement(std::string_view name)
{
    if (!m_document)
        return nullptr;
    HtmlXmlString n = html_xml_from_utf8(name);
    // An element that m_removed gives back for this name is used before a new one is created.
    if (DOMElement* kept = m_removed.Reuse(m_document.get(), n.c_str()))
        return kept;
    return html_xml_guarded<DOMElement*>(nullptr, [&] { return m_document->createElement(n.c_str()); });
}

DOMText* CXmlDomDocument::CreateTextNode(std::string_view text)
{
    if (!m_document)
        return nullptr;
    HtmlXmlString t = html_xml_from_utf8(text);
    return html_xml_guarded<DOMText*>(nullptr, [&] { return m_document->createTextNode(t.c_str()); });
}

bool CXmlDomDocument::AppendChild(DOMNode* parent, DOMNode* child)
{
    // Nodes of another document are refused before any DOM call.
    if (!Owns(parent) || !Owns(child) || xml_would_contain_itself(parent, child))
        return false;
    return html_xml_guarded(false, [&] { return parent->appendChild(child) == child; });
}

bool CXmlDomDocument::RemoveChild(DOMNode* parent, DOMNode* child)
{
    // child must be a direct child of parent, so a stale or moved node is refused rather than
    // passed to the DOM.
    if (!Owns(parent) || !Owns(child) || child->getParentNode() != parent)
        return false;
    return html_xml_guarded(false, [&] { return parent->removeChild(child) == child; });
}

bool CXmlDomDocument::ReplaceChild(DOMNode* parent, DOMNode* newChild, DOMNode* oldChild)
{
    if (!Owns(parent) || !Owns(newChild) || !Owns(oldChild) || oldChild->getParentNode() != parent)
        return false;
    // Replacing a node with itself changes nothing and succeeds.
    if (newChild == oldChild)
        return true;
    if (xml_would_contain_itself(parent, newChild))
        return false;
    return html_xml_guarded(false, [&] { return parent->replaceChild(newChild, oldChild) == oldChild; });
}

void CXmlDomDocument::Pin(const DOMNode* node)
{
    // The document node itself is never pinned; pins count, so two Pin calls need two Unpin calls.
    if (Owns(node) && node != m_document.get())
        ++m_pins[node];
}

void CXmlDomDocument::Unpin(const DOMNode* node)
{
    const auto it = m_pins.find(node);
    if (it == m_pins.end())
        return;
    // Only the last Unpin of a node goes on to look at waiting subtrees.
    if (--it->second > 0)
        return;
    m_pins.erase(it);
    if (m_heldRemoved.empty())
        return;
    // Only a waiting subtree the node belongs to can have been let go, or one the page put back
    // into the tree while it waited (no longer removed).
    if (node->getNodeType() == DOMNode::ATTRIBUTE_NODE) {
        // An attribute has no parent node, so the climb starts at its owner element.
        if (const DOMNode* owner = static_cast<const DOMAttr*>(node)->getOwnerElement())
            node = owner;
    }
    if (xml_top_ancestor(node)) { // the climb ends (no ring of parents)
        for (const DOMNode* n = node; n;) {
            const DOMNode* parent = n->getParentNode();
            const auto waiting = m_heldRemoved.find(const_cast<DOMNode*>(n));
            // A waiting entry ends when its root has a parent again or, still detached, no longer
            // holds a pin; only the detached one is handed to m_removed.
            if (waiting != m_heldRemoved.end() && (parent || !IsHeld(n))) {
                // min keeps the unsigned cost from wrapping below 0.
                m_sweepCost -= std::min(m_sweepCost, waiting->second);
                m_heldRemoved.erase(waiting);
                if (!parent)
                    m_removed.Take(const_cast<DOMNode*>(n));
            }
            n = parent;
        }
    }
    // A held node the page moved out of its removed subtree before letting it go leaves that
    // subtree waiting for nobody: every so many releases (as many as the waiting subtrees had
    // nodes when last looked at, so the look costs each release a step) all are looked at.
    if (!m_heldRemoved.empty() && ++m_releasesSinceSweep >= m_sweepCost)
        SweepHeldRemoved();
}

void CXmlDomDocument::SweepHeldRemoved()
{
    std::unordered_map<DOMNode*, std::size_t> waiting;
    // Swapping empties m_heldRemoved, which is rebuilt with only the subtrees still held and their
    // fresh counts.
    waiting.swap(m_heldRemoved);
    m_sweepCost = 0;
    m_releasesSinceSweep = 0;
    for (const auto& [root, cost] : waiting) {
        if (root->getParentNode())
            continue; // put back into the tree by the page: no longer removed
        std::size_t visited = 0;
        if (IsHeld(root, &visited)) {
            m_heldRemoved.emplace(root, visited);
            m_sweepCost += visited;
        } else {
            m_removed.Take(root);
        }
    }
}

bool CXmlDomDocument::IsHeld(const DOMNode* root, std::size_t* visited) const
{
    // With no pins nothing can be held, and visited stays 0.
    if (m_pins.empty())
        return false;
    for (const DOMNode* n = root; n; n = next_in_order(n, root)) {
        if (visited)
            ++*visited;
        if (m_pins.count(n))
            return true;
        // Attributes are not reached by the child walk, so pins on them are looked up here.
        if (const XERCES_CPP_NAMESPACE::DOMNamedNodeMap* attributes = n->getAttributes())
            for (XMLSize_t i = 0; i < attributes->getLength(); ++i)
                if (m_pins.count(attributes->item(i)))
                    return true;
    }
    return false;
}

void CXmlDomDocument::ReleaseRemoved(DOMNode* node)
{
    // Only a detached node of this document, other than the document itself, is taken.
    if (!Owns(node) || node == m_document.get() || node->getParentNode())
        return;
    // A subtree removed again, after the page put it back while it waited, waits once.
    if (const auto again = m_heldRemoved.find(node); again != m_heldRemoved.end()) {
        m_sweepCost -= std::min(m_sweepCost, again->second);
        m_heldRemoved.erase(again);
    }
    std::size_t visited = 0;
    // A held subtree waits, with the number of nodes looked at as its share of the sweep cost; a
    // free one goes to m_removed now.
    if (IsHeld(node, &visited)) {
        m_heldRemoved.emplace(node, visited);
        m_sweepCost += visited;
        return;
    }
    m_removed.Take(node);
}

bool CXmlDomDocument::GetAttribute(const DOMNode* element, std::string_view name, std::string& value) const
{
    if (!Owns(element) || element->getNodeType() != DOMNode::ELEMENT_NODE)
        return false;
    HtmlXmlString n = html_xml_from_utf8(name);
    const DOMAttr* attr = static_cast<const DOMElement*>(element)->getAttributeNode(n.c_str());
    if (!attr)
        return false;
    value = html_xml_to_utf8(attr->getValue());
    return true;
}

bool CXmlDomDocument::SetAttribute(DOMNode* element, std::string_view name, std::string_view value)
{
    if (!Owns(element) || element->getNodeType() != DOMNode::ELEMENT_NODE)
        return false;
    HtmlXmlString n = html_xml_from_utf8(name), v = html_xml_from_utf8(value);
    return html_xml_guarded(false, [&] {
        static_cast<DOMElement*>(element)->setAttribute(n.c_str(), v.c_str());
        return true;
    });
}

bool CXmlDomDocument::RemoveAttribute(DOMNode* element, std::string_view name)
{
    std::string old;
    // The lookup also checks ownership and node type, and a missing attribute answers false.
    if (!GetAttribute(element, name, old))
        return false;
    HtmlXmlString n = html_xml_from_utf8(name);
    return html_xml_guarded(false, [&] {
        static_cast<DOMElement*>(element)->removeAttribute(n.c_str());
        return true;
    });
}

std::string CXmlDomDocument::GetText(const DOMNode* node) const
{
    if (!Owns(node))
        return {};
    auto type = node->getNodeType();
    // Leaf-like nodes answer their own value; any other node collects its text and CDATA
    // descendants in document order, skipping comments and processing instructions beneath it.
    if (type == DOMNode::TEXT_NODE || type == DOMNode::CDATA_SECTION_NODE || type == DOMNode::ATTRIBUTE_NODE ||
        type == DOMNode::COMMENT_NODE || type == DOMNode::PROCESSING_INSTRUCTION_NODE)
        return html_xml_to_utf8(node->getNodeValue());
    std::string text;
    for (const DOMNode* n = node; n; n = next_in_order(n, node)) {
        auto t = n->getNodeType();
        if (t == DOMNode::TEXT_NODE || t == DOMNode::CDATA_SECTION_NODE)
            text += html_xml_to_utf8(n->getNodeValue());
    }
    return text;
}

bool CXmlDomDocument::SetText(DOMNode* node, std::string_view text)
{
    if (!Owns(node))
        return false;
    if (node == m_document.get())
        return false; // the document holds no text of its own
    HtmlXmlString t = html_xml_from_utf8(text);
    return html_xml_guarded(false, [&] {
        node->setTextContent(t.c_str());
        return true;
    });
}

std::string CXmlDomDocument::NodeName(const DOMNode* node)
{
    // Takes a null node and answers an empty name for it.
    return node ? html_xml_to_utf8(node->getNodeName()) : std::string();
}

std::string CXmlDomDocument::GetXml() const
{
    // Serializes the document's children; with no document the answer is empty.
    return m_document ? html_xml_serialize_children(m_document.get()) : std::string();
}
