#pragma once

// The page objects as a control sees them through COM: the page document (reached by asking the
// client site's container for IHTMLDocument2), its window for scripts, timers and the status
// line, and the page's download service that URLDownloadToCacheFileA finds through the caller's
// client site.

#include "platform/com/Dispatch.h"

class IHTMLWindow2;

constexpr IID IID_IHTMLDocument2 = {0x332C4425, 0x26CB, 0x11D0, {0xB4, 0x83, 0x00, 0xC0, 0x4F, 0xD9, 0x01, 0x19}};
constexpr IID IID_IHTMLWindow2 = {0x332C4427, 0x26CB, 0x11D0, {0xB4, 0x83, 0x00, 0xC0, 0x4F, 0xD9, 0x01, 0x19}};
constexpr IID IID_IPageDownload = {0x6E1F4A30, 0x5B2C, 0x4D8E, {0x9A, 0x11, 0x3C, 0x7D, 0x20, 0x5E, 0x41, 0x07}};

class IHTMLDocument2 : public IDispatch {
public:
    // "loading" or "complete".
    virtual HRESULT get_readyState(BSTR* state) = 0;
    // The document's bgColor text as a VT_BSTR.
    virtual HRESULT get_bgColor(VARIANT* color) = 0;
    virtual HRESULT get_parentWindow(IHTMLWindow2** window) = 0;

protected:
    ~IHTMLDocument2() = default;
};

class IHTMLWindow2 : public IDispatch {
public:
    // `language` null or empty: the page's default script language.
    virtual HRESULT execScript(BSTR code, BSTR language, VARIANT* result) = 0;
    // `language` a VT_BSTR naming the script language (or VT_EMPTY); the page's timer id in *id.
    virtual HRESULT setTimeout(BSTR code, LONG milliseconds, VARIANT* language, LONG* id) = 0;
    virtual HRESULT setInterval(BSTR code, LONG milliseconds, VARIANT* language, LONG* id) = 0;
    virtual HRESULT clearTimeout(LONG id) = 0;
    virtual HRESULT clearInterval(LONG id) = 0;
    virtual HRESULT put_status(BSTR text) = 0;
    virtual HRESULT get_status(BSTR* text) = 0;
    virtual HRESULT get_document(IHTMLDocument2** document) = 0;

protected:
    ~IHTMLWindow2() = default;
};

// Answered by the client site a container gives its control.
class IPageDownload : public IUnknown {
public:
    // Copies the URL (resolved against the page, confined to its folder) into the page's cache;
    // the local path in *path. A refused URL answers a failure and a null path.
    virtual HRESULT DownloadToCache(BSTR url, BSTR* path) = 0;

protected:
    ~IPageDownload() = default;
};
