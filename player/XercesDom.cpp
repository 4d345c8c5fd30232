#include "player/XercesDom.h"

#include <xercesc/dom/DOM.hpp>

#include "player/XercesSupport.h"
#include "platform/xml/DomAncestry.h"

using namespace XERCES_CPP_NAMESPACE;

namespace {

DOMElement* as_element(XmlNode node)
{
    DOMNode* n = CXercesDom::ToNode(node);
    if (!n || n->getNodeType() != DOMNode::ELEMENT_NODE)
        return nullptr;
    return static_cast<DOMElement*>(n);
}

DOMNode* first_text_child(DOMNode* n)
{
    for (DOMNode* c = n->getFirstChild(); c; c = c->getNextSibling()) {
        if (c->getNodeType() == DOMNode::TEXT_NODE)
            return c;
    }
    return nullptr;
}

// Attribute names are nearly always short ASCII words: widen them without a heap round trip.
class XmlName {
public:
    explicit XmlName(std::string_view name)
    {
        bool ascii = name.size() < sizeof(m_buffer) / sizeof(m_buffer[0]);
        for (std::size_t i = 0; ascii && i < name.size(); ++i)
            ascii = (unsigned char)name[i] < 0x80;
        if (ascii) {
            std::size_t i = 0;
            for (; i < name.size(); ++i)
                m_buffer[i] = XMLCh(name[i]);
            m_buffer[i] = 0;
            m_text = m_buffer;
        } else {
            m_long = xerces_from_utf8(name);
            m_text = m_long.c_str();
        }
    }
    XmlName(const XmlName&) = delete;
    XmlName& operator=(const XmlName&) = delete;
    const XMLCh* c_str() const { return m_text; }

private:
    XMLCh m_buffer[64];
    XercesString m_long;
    const XMLCh* m_text = nullptr;
};

// The common case, one text child, read without the library's general path (which checks every
// child's class through RTTI and shows in load times).
const XMLCh* attribute_value(DOMAttr* attr)
{
    DOMNode* child = attr->getFirstChild();
    if (!child)
        return nullptr;
    if (!child->getNextSibling() && child->getNodeType() == DOMNode::TEXT_NODE)
        return child->getNodeValue();
    return attr->getValue();
}

} // namespace

CXercesDom::CXercesDom() = default;

CXercesDom::~CXercesDom() = default;

XmlNode CXercesDom::GetDocumentElement()
{
    return xerces_guarded(XmlNode(nullptr), [&] {
        return m_document ? ToHandle(m_document->getDocumentElement()) : nullptr;
    });
}

XmlNode CXercesDom::GetParent(XmlNode node)
{
    return xerces_guarded(XmlNode(nullptr), [&] {
        DOMNode* n = ToNode(node);
        return n ? ToHandle(n->getParentNode()) : nullptr;
    });
}

XmlNode CXercesDom::GetFirstChild(XmlNode node)
{
    return xerces_guarded(XmlNode(nullptr), [&] {
        DOMNode* n = ToNode(node);
        return n ? ToHandle(n->getFirstChild()) : nullptr;
    });
}

XmlNode CXercesDom::GetNextSibling(XmlNode node)
{
    return xerces_guarded(XmlNode(nullptr), [&] {
        DOMNode* n = ToNode(node);
        return n ? ToHandle(n->getNextSibling()) : nullptr;
    });
}

std::string CXercesDom::GetName(XmlNode node)
{
    return xerces_guarded(std::string(), [&] {
        DOMNode* n = ToNode(node);
        return n ? xerces_to_utf8(n->getNodeName()) : std::string();
    });
}

bool CXercesDom::IsElement(XmlNode node)
{
    return as_element(node) != nullptr;
}

bool CXercesDom::IsText(XmlNode node)
{
    DOMNode* n = ToNode(node);
    return n && n->getNodeType() == DOMNode::TEXT_NODE;
}

bool CXercesDom::GetAttribute(XmlNode element, std::string_view name, std::string& value)
{
    value.clear();
    return xerces_guarded(false, [&] {
        DOMElement* e = as_element(element);
        if (!e)
            return false;
        XmlName xname(name);
        DOMAttr* attr = e->getAttributeNode(xname.c_str());
        if (!attr)
            return false;
        value = xerces_to_utf8(attribute_value(attr));
        return true;
    });
}

std::string CXercesDom::GetOrAddAttribute(XmlNode element, std::string_view name)
{
    return xerces_guarded(std::string(), [&] {
        DOMElement* e = as_element(element);
        if (!e)
            return std::string();
        XmlName xname(name);
        if (DOMAttr* attr = e->getAttributeNode(xname.c_str()))
            return xerces_to_utf8(attribute_value(attr));
        e->setAttributeNode(e->getOwnerDocument()->createAttribute(xname.c_str()));
        return std::string();
    });
}

bool CXercesDom::SetAttribute(XmlNode element, std::string_view name, std::string_view value)
{
    return xerces_guarded(false, [&] {
        DOMElement* e = as_element(element);
        if (!e)
            return false;
        XmlName xname(name);
        XercesString xvalue = xerces_from_utf8(value);
        e->setAttribute(xname.c_str(), xvalue.c_str());
        return true;
    });
}

XmlNode CXercesDom::CreateElement(std::string_view name)
{
    return xerces_guarded(XmlNode(nullptr), [&]() -> XmlNode {
        if (!m_document)
            return nullptr;
        XercesString xname = xerces_from_utf8(name);
        if (DOMElement* kept = m_removed.Reuse(m_document, xname.c_str()))
            return ToHandle(kept);
        return ToHandle(m_document->createElement(xname.c_str()));
    });
}

bool CXercesDom::AppendChild(XmlNode parent, XmlNode child)
{
    return xerces_guarded(false, [&] {
        DOMNode* p = ToNode(parent);
        DOMNode* c = ToNode(child);
        if (!p || !c || xml_would_contain_itself(p, c))
            return false;
        p->appendChild(c);
        return true;
    });
}

bool CXercesDom::RemoveChild(XmlNode parent, XmlNode child)
{
    return xerces_guarded(false, [&] {
        DOMNode* p = ToNode(parent);
        DOMNode* c = ToNode(child);
        if (!p || !c)
            return false;
        // The removed node stays owned by its document, so handles to it remain valid.
        p->removeChild(c);
        return true;
    });
}

void CXercesDom::ReleaseRemoved(XmlNode element)
{
    xerces_guarded(false, [&] {
        DOMNode* n = ToNode(element);
        if (!n || n->getParentNode())
            return false; // still in a tree: never released from under it
        if (n->getOwnerDocument() != m_document)
            return false; // an earlier document's: it goes with that document
        m_removed.Take(n);
        return true;
    });
}

bool CXercesDom::GetFirstText(XmlNode element, std::string& text)
{
    text.clear();
    return xerces_guarded(false, [&] {
        DOMNode* n = ToNode(element);
        DOMNode* t = n ? first_text_child(n) : nullptr;
        if (!t)
            return false;
        text = xerces_to_utf8(t->getNodeValue());
        return true;
    });
}

bool CXercesDom::SetFirstText(XmlNode element, std::string_view text)
{
    return xerces_guarded(false, [&] {
        DOMNode* n = ToNode(element);
        DOMNode* t = n ? first_text_child(n) : nullptr;
        if (!t)
            return false;
        XercesString xtext = xerces_from_utf8(text);
        t->setNodeValue(xtext.c_str());
        return true;
    });
}

bool CXercesDom::AppendText(XmlNode element, std::string_view text)
{
    return xerces_guarded(false, [&] {
        DOMNode* n = ToNode(element);
        if (!n)
            return false;
        DOMDocument* doc = n->getOwnerDocument();
        if (!doc)
            return false;
        XercesString xtext = xerces_from_utf8(text);
        n->appendChild(doc->createTextNode(xtext.c_str()));
        return true;
    });
}
