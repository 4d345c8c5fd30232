#pragma once

// The page objects as a control reaches them through COM: the page window (scripts, timers,
// status line), the page document (ready state, background colour, window, root element; asked
// of the client site's container), its elements (tag name, attributes, children, inserting an
// element), and the page's download service. Only the members the control calls exist; each
// answers an HRESULT and never throws.

#include "platform/com/Dispatch.h"
#include "platform/com/OleObject.h"

class IBindStatusCallback;
class IHTMLDocument2;
class IHTMLElement;

constexpr IID IID_IHTMLDocument2 = {0x332C4425, 0x26CB, 0x11D0, {0xB4, 0x83, 0x00, 0xC0, 0x4F, 0xD9, 0x01, 0x19}};
constexpr IID IID_IHTMLWindow2 = {0x332C4427, 0x26CB, 0x11D0, {0xB4, 0x83, 0x00, 0xC0, 0x4F, 0xD9, 0x01, 0x19}};
constexpr IID IID_IHTMLDocument3 = {0x5E343562, 0x40CA, 0x4D53, {0x99, 0x8C, 0x42, 0x4F, 0x6E, 0x2A, 0x54, 0xFC}};
constexpr IID IID_IHTMLElement = {0x651AC62B, 0xA7E2, 0x4850, {0xAA, 0xEF, 0x78, 0x34, 0x02, 0x5A, 0x7B, 0x70}};
constexpr IID IID_IHTMLElementCollection = {0x74AC64C6, 0x9D64, 0x472B, {0xBF, 0x9D, 0x4B, 0xEC, 0x3B, 0xC0, 0x1B, 0x72}};
constexpr IID IID_IPageDownload = {0x6E1F4A30, 0x5B2C, 0x4D8E, {0x9A, 0x11, 0x3C, 0x7D, 0x20, 0x5E, 0x41, 0x07}};

// Failures of the page objects beyond the common codes.
constexpr HRESULT E_PAGE_GONE = hresult_from_bits(0x8000FFFFu);  // the page closed (E_UNEXPECTED)

class IHTMLWindow2 : public IDispatch {
public:
    // language: null or empty for the page's default, else "javascript"/"jscript"; another
    // language answers E_INVALIDARG. A script that throws answers E_FAIL. result may be null.
    virtual HRESULT execScript(BSTR code, BSTR language, VARIANT* result) = 0;
    // language: a VARIANT string (or null / VT_EMPTY for the default). The page's timer id goes
    // to *timerId (0 when refused).
    virtual HRESULT setTimeout(BSTR expression, LONG msec, VARIANT* language, LONG* timerId) = 0;
    virtual HRESULT setInterval(BSTR expression, LONG msec, VARIANT* language, LONG* timerId) = 0;
    virtual HRESULT clearTimeout(LONG timerId) = 0;
    virtual HRESULT clearInterval(LONG timerId) = 0;
    virtual HRESULT put_status(BSTR text) = 0;
    virtual HRESULT get_status(BSTR* text) = 0;
    virtual HRESULT get_document(IHTMLDocument2** document) = 0;

protected:
    ~IHTMLWindow2() = default;
};

class IHTMLDocument2 : public IDispatch {
public:
    // "loading" or "complete".
    virtual HRESULT get_readyState(BSTR* state) = 0;
    // A VT_BSTR: the page's background colour as written ("#203040"), empty when none.
    virtual HRESULT get_bgColor(VARIANT* color) = 0;
    virtual HRESULT get_parentWindow(IHTMLWindow2** window) = 0;

protected:
    ~IHTMLDocument2() = default;
};

class IHTMLDocument3 : public IDispatch {
public:
    virtual HRESULT get_documentElement(IHTMLElement** root) = 0;
    // S_OK with the first element in document order whose id is id; S_FALSE and null when none.
    virtual HRESULT getElementById(BSTR id, IHTMLElement** element) = 0;

protected:
    ~IHTMLDocument3() = default;
};

// An element also answers IDispatchEx: an XML data island has the property "XMLDocument"
// (case-sensitive), a VT_DISPATCH of its IXMLDOMDocument.
class IHTMLElement : public IDispatch {
public:
    // Upper case, as a browser reports it ("XML").
    virtual HRESULT get_tagName(BSTR* tag) = 0;
    virtual HRESULT get_id(BSTR* id) = 0;
    // The attribute's text as VT_BSTR (names without regard to case; flags unused); VT_NULL
    // with S_FALSE when absent.
    virtual HRESULT getAttribute(BSTR name, LONG flags, VARIANT* value) = 0;
    // The value converted to text; flags unused.
    virtual HRESULT setAttribute(BSTR name, VARIANT value, LONG flags) = 0;
    // An IHTMLElementCollection of the child elements, in order.
    virtual HRESULT get_children(IDispatch** children) = 0;
    virtual HRESULT get_parentElement(IHTMLElement** parent) = 0;
    // One empty element with attributes at "beforeBegin", "afterBegin", "beforeEnd" or
    // "afterEnd"; anything else answers E_INVALIDARG and changes nothing.
    virtual HRESULT insertAdjacentHTML(BSTR where, BSTR html) = 0;

protected:
    ~IHTMLElement() = default;
};

class IHTMLElementCollection : public IDispatch {
public:
    virtual HRESULT get_length(LONG* length) = 0;
    // index: a VT_I4 (or a number text); name is unused. S_FALSE and null beyond the end. The
    // item is the element's IDispatch; query it for IHTMLElement or IDispatchEx.
    virtual HRESULT item(VARIANT name, VARIANT index, IDispatch** element) = 0;

protected:
    ~IHTMLElementCollection() = default;
};

// Answered by the client site a container gives its control: URLDownloadToCacheFileA finds the
// page of its caller through it.
class IPageDownload : public IUnknown {
public:
    // Copies the URL (resolved against the page, confined to its folder) into the page's cache;
    // the local path in *path. A refused URL answers a failure and a null path. callback (may be
    // null) is told the size first and may refuse the download before anything is copied. S_FALSE
    // with the copy: the page found that the file cannot be used (a model its reader refuses) and
    // has told the user so, naming the file; what the caller would show about it says it again.
    virtual HRESULT DownloadToCache(BSTR url, IBindStatusCallback* callback, BSTR* path) = 0;
    // The caller no longer reads the copy at path: it goes now. S_FALSE for a path the page's
    // cache did not make.
    virtual HRESULT ReleaseCacheFile(BSTR path) = 0;

protected:
    ~IPageDownload() = default;
};
