#pragma once

#include <string>
#include <string_view>

// A node of a parsed document as the scene readers see it: an opaque handle that only the DOM
// binding that handed it out can interpret. Null means "no node".
struct XmlNodeHandle;
using XmlNode = XmlNodeHandle*;

// The little of a DOM that the element readers and the node operations need, so that one set of
// readers serves every XML library a host brings (Xerces-C in the plug-in, an MSXML-like DOM in the
// control). Texts cross as UTF-8.
//
// No operation throws: a binding catches whatever its library raises. An edit that the library
// refuses (a name that is not an XML name, a child appended under its own descendant or into
// another document...) answers false or null and leaves the document as it was.
class CXmlDom {
public:
    CXmlDom() = default;
    CXmlDom(const CXmlDom&) = delete;
    CXmlDom& operator=(const CXmlDom&) = delete;
    virtual ~CXmlDom();

    // The root element of the current document; null when there is none.
    virtual XmlNode GetDocumentElement() = 0;

    // Navigation. The parent of the document element is the document node, whose parent is null;
    // a detached element has no parent either.
    virtual XmlNode GetParent(XmlNode node) = 0;
    virtual XmlNode GetFirstChild(XmlNode node) = 0;
    virtual XmlNode GetNextSibling(XmlNode node) = 0;
    // The node name as the document writes it ("#text" for text, "#document" for the document).
    virtual std::string GetName(XmlNode node) = 0;
    virtual bool IsElement(XmlNode node) = 0;
    // A plain text node (character data sections are not text here).
    virtual bool IsText(XmlNode node) = 0;

    // Attributes of an element. GetAttribute answers false (and an empty value) when the element
    // does not carry the attribute.
    virtual bool GetAttribute(XmlNode element, std::string_view name, std::string& value) = 0;
    // Adds or replaces the attribute.
    virtual bool SetAttribute(XmlNode element, std::string_view name, std::string_view value) = 0;

    // Structure edits in the current document.
    virtual XmlNode CreateElement(std::string_view name) = 0;
    // Appends child as the last child of parent.
    virtual bool AppendChild(XmlNode parent, XmlNode child) = 0;
    virtual bool RemoveChild(XmlNode parent, XmlNode child) = 0;
    // Gives back the memory of an element that was removed and that nothing refers to any more,
    // with everything below it; the handles become invalid. A binding whose library frees
    // removed nodes by itself does nothing.
    virtual void ReleaseRemoved(XmlNode element);

    // Text content as the scene format reads it: the data of the element's first child that is a
    // text node. GetFirstText answers false when there is no such child.
    virtual bool GetFirstText(XmlNode element, std::string& text) = 0;
    // Replaces the data of that text node; false when there is none.
    virtual bool SetFirstText(XmlNode element, std::string_view text) = 0;
    // Appends a new text node holding text.
    virtual bool AppendText(XmlNode element, std::string_view text) = 0;
};
