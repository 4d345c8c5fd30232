#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/dom/DOMText.hpp>

#include "platform/html/HtmlXml.h"
#include "platform/html/PageUrlResolver.h"
#include "platform/xml/DomElementPool.h"

// Why the last load failed, as a data island's parseError reports it.
struct XmlParseError {
    long errorCode = 0;   // 0: no error
    long line = 0;        // 1-based; 0 when the failure was not in the text
    long linepos = 0;
    std::string reason;
    std::string srcText;  // the text of the failing line
    std::string url;      // what load was given; empty for inline text
};

constexpr long XML_ERROR_SYNTAX = -1;      // the text is not well-formed
constexpr long XML_ERROR_UNREADABLE = -2;  // refused, missing, not a regular file, too large
constexpr long XML_ERROR_MEMORY = -3;      // the page's memory budget cannot hold the content

// The DOM document of a data island, over Xerces-C. Every operation answers whether it was done;
// none throws. Nodes are Xerces nodes of this document: they stay valid until the next load
// replaces the content (GetGeneration changes then) or the document is destroyed. A removed node
// stays valid too and may be inserted again.
class CXmlDomDocument {
public:
    using Resolver = PageUrlResolver;

    CXmlDomDocument();
    CXmlDomDocument(const CXmlDomDocument&) = delete;
    CXmlDomDocument& operator=(const CXmlDomDocument&) = delete;
    ~CXmlDomDocument();

    // Load reads only what the resolver allows; without one it refuses every URL.
    void SetResolver(Resolver resolver) { m_resolver = std::move(resolver); }

    // Replaces the content with the parsed file or text. On failure the document is empty and
    // GetParseError says why; loading always starts a new generation.
    bool Load(const std::string& url);
    bool LoadXml(std::string_view text);
    const XmlParseError& GetParseError() const { return m_parseError; }
    std::uint64_t GetGeneration() const { return m_generation; }
    // What the content holds beyond what loading it took: what edits added, in bytes, as the XML
    // library holds it (it keeps a document's memory until the content is replaced, and reuses
    // within it what edits give back).
    std::int64_t GetEditGrowth() const;

    // The document node, never null while the platform is ready.
    XERCES_CPP_NAMESPACE::DOMNode* GetDocumentNode() const;
    XERCES_CPP_NAMESPACE::DOMElement* GetDocumentElement() const;
    // Whether node belongs to this document's current generation (the document node included).
    bool Owns(const XERCES_CPP_NAMESPACE::DOMNode* node) const;

    // The first element in document order whose id attribute equals id; null when none.
    XERCES_CPP_NAMESPACE::DOMElement* NodeFromId(std::string_view id) const;
    // Null when name is not an XML name.
    XERCES_CPP_NAMESPACE::DOMElement* CreateElement(std::string_view name);
    XERCES_CPP_NAMESPACE::DOMText* CreateTextNode(std::string_view text);

    // Structure changes: false (and nothing changed) for nodes of another document, a child that
    // is an ancestor of the parent, a second root element, or a parent that cannot hold the child.
    bool AppendChild(XERCES_CPP_NAMESPACE::DOMNode* parent, XERCES_CPP_NAMESPACE::DOMNode* child);
    bool RemoveChild(XERCES_CPP_NAMESPACE::DOMNode* parent, XERCES_CPP_NAMESPACE::DOMNode* child);
    bool ReplaceChild(XERCES_CPP_NAMESPACE::DOMNode* parent, XERCES_CPP_NAMESPACE::DOMNode* newChild,
                      XERCES_CPP_NAMESPACE::DOMNode* oldChild);

    // Page objects hold nodes (one count per object): a held node, and the removed subtree it
    // lies in, stays valid however the document changes until the content is replaced.
    void Pin(const XERCES_CPP_NAMESPACE::DOMNode* node);
    void Unpin(const XERCES_CPP_NAMESPACE::DOMNode* node);
    // Gives back the memory of node and everything below it, which its caller took out of the
    // document and no longer refers to: at once when no page object holds a node of it, else
    // once the last one lets go. A node back in the tree by then is left alone; so is one of
    // earlier content.
    void ReleaseRemoved(XERCES_CPP_NAMESPACE::DOMNode* node);
    // How many removed subtrees wait for page objects to let go of them.
    std::size_t GetHeldRemovedCount() const { return m_heldRemoved.size(); }

    // Attributes of an element: Get is false when the attribute is absent or node no element.
    bool GetAttribute(const XERCES_CPP_NAMESPACE::DOMNode* element, std::string_view name, std::string& value) const;
    bool SetAttribute(XERCES_CPP_NAMESPACE::DOMNode* element, std::string_view name, std::string_view value);
    bool RemoveAttribute(XERCES_CPP_NAMESPACE::DOMNode* element, std::string_view name);

    // The text of a node: its own for text, else the text of its descendants in document order.
    std::string GetText(const XERCES_CPP_NAMESPACE::DOMNode* node) const;
    // An element's or the document element's children become one text node; a text node's value.
    bool SetText(XERCES_CPP_NAMESPACE::DOMNode* node, std::string_view text);

    static std::string NodeName(const XERCES_CPP_NAMESPACE::DOMNode* node);
    // The serialised document (tests and the browser's log).
    std::string GetXml() const;

private:
    void Reset();
    std::size_t HeapInUse() const;
    bool Fail(long code, std::string reason, std::string_view text, long line, long column);

    // Whether a page object holds a node of the subtree (attributes included).
    // `visited`, when given, counts the nodes looked at.
    bool IsHeld(const XERCES_CPP_NAMESPACE::DOMNode* root, std::size_t* visited = nullptr) const;
    // Looks at every waiting subtree again: those nothing holds any more are released.
    void SweepHeldRemoved();

    CXmlPlatform m_platform; // first: the document below is released before Xerces is
    HtmlXmlDocumentPtr m_document;
    std::unordered_map<const XERCES_CPP_NAMESPACE::DOMNode*, std::size_t> m_pins;
    // Removed elements given back, handed out again by CreateElement.
    CXmlElementPool m_removed;
    // Removed subtrees a page object still holds a node of, with the nodes looked at to find it.
    std::unordered_map<XERCES_CPP_NAMESPACE::DOMNode*, std::size_t> m_heldRemoved;
    std::size_t m_sweepCost = 0; // those nodes, summed
    std::size_t m_releasesSinceSweep = 0;
    XmlParseError m_parseError;
    std::uint64_t m_generation = 1;
    std::size_t m_loadedBytes = 0; // the content's heap when it was loaded
    Resolver m_resolver;
};
