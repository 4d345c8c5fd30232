#pragma once

// The DOM of an XML data island as a control reaches it through COM. Nodes are handed out as
// new objects on every call; they keep their document alive. A node of content that a later
// load replaced answers E_PAGE_GONE; every edit that would break the tree answers E_FAIL and
// changes nothing; lookups that find nothing answer S_FALSE with a null result.

#include "platform/com/Dispatch.h"

class IXMLDOMNodeList;
class IXMLDOMNamedNodeMap;
class IXMLDOMElement;
class IXMLDOMText;
class IXMLDOMParseError;
class IXMLDOMDocument;

constexpr IID IID_IXMLDOMNode = {0x0A41CD95, 0x2A50, 0x47C6, {0xBC, 0xB4, 0x34, 0x7C, 0x64, 0x76, 0xD9, 0x7E}};
constexpr IID IID_IXMLDOMElement = {0xF1898B35, 0xB6AA, 0x4F88, {0xAE, 0xE1, 0x51, 0xF9, 0xC3, 0xC7, 0x9D, 0x61}};
constexpr IID IID_IXMLDOMText = {0x06F4AD59, 0xDD96, 0x4B79, {0xA4, 0xFA, 0xEE, 0x0F, 0xF3, 0x24, 0x1F, 0xB2}};
constexpr IID IID_IXMLDOMDocument = {0xADC50C07, 0x2718, 0x4E19, {0x99, 0xE5, 0x04, 0xE1, 0x87, 0x14, 0x37, 0x0B}};
constexpr IID IID_IXMLDOMParseError = {0xF8309F61, 0xBAB5, 0x4765, {0xA3, 0xC1, 0xB1, 0xE2, 0x8B, 0x46, 0x33, 0x02}};
constexpr IID IID_IXMLDOMNamedNodeMap = {0xE6B5CF18, 0xEE51, 0x4DE0, {0xAE, 0x30, 0x1C, 0xB3, 0x29, 0x53, 0x38, 0xE0}};
constexpr IID IID_IXMLDOMNodeList = {0xF4005B86, 0x063E, 0x4BC8, {0xBC, 0x48, 0xC9, 0x68, 0xAE, 0x32, 0x40, 0xF9}};

// Node types, as nodeType reports them.
enum : LONG {
    NODE_ELEMENT = 1,
    NODE_ATTRIBUTE = 2,
    NODE_TEXT = 3,
    NODE_CDATA_SECTION = 4,
    NODE_PROCESSING_INSTRUCTION = 7,
    NODE_COMMENT = 8,
    NODE_DOCUMENT = 9,
};

class IXMLDOMNode : public IDispatch {
public:
    // "#document", "#text", the element's or attribute's name.
    virtual HRESULT get_nodeName(BSTR* name) = 0;
    virtual HRESULT get_nodeType(LONG* type) = 0;
    // VT_BSTR for attributes, text, CDATA and comments; VT_NULL for elements and documents.
    virtual HRESULT get_nodeValue(VARIANT* value) = 0;
    virtual HRESULT get_parentNode(IXMLDOMNode** parent) = 0;
    virtual HRESULT get_firstChild(IXMLDOMNode** child) = 0;
    virtual HRESULT get_lastChild(IXMLDOMNode** child) = 0;
    virtual HRESULT get_previousSibling(IXMLDOMNode** sibling) = 0;
    virtual HRESULT get_nextSibling(IXMLDOMNode** sibling) = 0;
    virtual HRESULT get_childNodes(IXMLDOMNodeList** children) = 0;
    // Elements only; null (S_FALSE) for other nodes.
    virtual HRESULT get_attributes(IXMLDOMNamedNodeMap** attributes) = 0;
    virtual HRESULT get_ownerDocument(IXMLDOMDocument** document) = 0;
    // out may be null; the child returned is the one inserted or taken out.
    virtual HRESULT appendChild(IXMLDOMNode* newChild, IXMLDOMNode** out) = 0;
    virtual HRESULT removeChild(IXMLDOMNode* child, IXMLDOMNode** out) = 0;
    virtual HRESULT replaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild, IXMLDOMNode** out) = 0;
    // The text of the node and its descendants; put replaces the children with one text node.
    virtual HRESULT get_text(BSTR* text) = 0;
    virtual HRESULT put_text(BSTR text) = 0;
    virtual HRESULT get_xml(BSTR* xml) = 0;

protected:
    ~IXMLDOMNode() = default;
};

class IXMLDOMElement : public IXMLDOMNode {
public:
    virtual HRESULT get_tagName(BSTR* tag) = 0;
    // VT_BSTR; VT_NULL and S_FALSE when absent.
    virtual HRESULT getAttribute(BSTR name, VARIANT* value) = 0;
    // The value converted to text; E_FAIL for a name that is no XML name.
    virtual HRESULT setAttribute(BSTR name, VARIANT value) = 0;
    virtual HRESULT removeAttribute(BSTR name) = 0;

protected:
    ~IXMLDOMElement() = default;
};

class IXMLDOMText : public IXMLDOMNode {
protected:
    ~IXMLDOMText() = default;
};

class IXMLDOMParseError : public IDispatch {
public:
    // 0 when the last load succeeded.
    virtual HRESULT get_errorCode(LONG* code) = 0;
    virtual HRESULT get_url(BSTR* url) = 0;
    virtual HRESULT get_reason(BSTR* reason) = 0;
    // The text of the failing line.
    virtual HRESULT get_srcText(BSTR* text) = 0;
    virtual HRESULT get_line(LONG* line) = 0;
    virtual HRESULT get_linepos(LONG* column) = 0;

protected:
    ~IXMLDOMParseError() = default;
};

class IXMLDOMNamedNodeMap : public IDispatch {
public:
    virtual HRESULT getNamedItem(BSTR name, IXMLDOMNode** attribute) = 0;
    virtual HRESULT get_length(LONG* length) = 0;
    virtual HRESULT get_item(LONG index, IXMLDOMNode** attribute) = 0;

protected:
    ~IXMLDOMNamedNodeMap() = default;
};

class IXMLDOMNodeList : public IDispatch {
public:
    virtual HRESULT get_length(LONG* length) = 0;
    virtual HRESULT get_item(LONG index, IXMLDOMNode** node) = 0;

protected:
    ~IXMLDOMNodeList() = default;
};

class IXMLDOMDocument : public IXMLDOMNode {
public:
    virtual HRESULT get_documentElement(IXMLDOMElement** root) = 0;
    virtual HRESULT createElement(BSTR tagName, IXMLDOMElement** element) = 0;
    virtual HRESULT createTextNode(BSTR data, IXMLDOMText** text) = 0;
    // url: a VT_BSTR path or URL under the page's folder. Loads synchronously; *ok is
    // VARIANT_TRUE on success (S_OK), VARIANT_FALSE with S_FALSE on failure (see parseError).
    virtual HRESULT load(VARIANT url, VARIANT_BOOL* ok) = 0;
    virtual HRESULT loadXML(BSTR text, VARIANT_BOOL* ok) = 0;
    virtual HRESULT get_parseError(IXMLDOMParseError** error) = 0;
    // The first element in document order whose id attribute equals id.
    virtual HRESULT nodeFromID(BSTR id, IXMLDOMNode** node) = 0;
    // Whether load waits for the text (always: loading here is synchronous).
    virtual HRESULT get_async(VARIANT_BOOL* async) = 0;
    virtual HRESULT put_async(VARIANT_BOOL async) = 0;

protected:
    ~IXMLDOMDocument() = default;
};
