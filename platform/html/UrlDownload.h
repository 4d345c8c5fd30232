#pragma once

// URLDownloadToCacheFileA: a URL copied into the browser's cache, synchronously. The caller is
// the control's controlling IUnknown; the download goes through the page download service of
// its client site (IPageDownload), so it is resolved against the control's page and confined to
// its folder like every other download of the browser. Without a site, the page the browser
// shows (html_page_cache) serves it.

#include <string>

#include "platform/com/Unknown.h"
#include "platform/html/PageCache.h"

constexpr IID IID_IBindStatusCallback = {0x79EAC9C1, 0xBAF9, 0x11CE, {0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B}};

// What a download tells its caller about its progress.
constexpr ULONG BINDSTATUS_BEGINDOWNLOADDATA = 11;

// The caller's view of a download. Told the size before anything is copied (progressMax, with
// BINDSTATUS_BEGINDOWNLOADDATA), it may refuse the download by answering a failure (E_ABORT):
// nothing is then written, and the download fails.
class IBindStatusCallback : public IUnknown {
public:
    virtual HRESULT OnProgress(ULONG progress, ULONG progressMax, ULONG statusCode, LPCOLESTR statusText) = 0;

protected:
    ~IBindStatusCallback() = default;
};

// The cache's acceptor for a download whose caller gave this callback: it tells the callback the
// size and takes its answer. Null (every size) without a callback.
CPageCache::Acceptor download_acceptor(IBindStatusCallback* callback, const std::string& url);

// `path` receives the local file (terminated, cut to `size`), empty on failure, which is then
// answered with E_FAIL (or E_INVALIDARG for a missing URL or buffer, E_OUTOFMEMORY when the path
// does not fit). `reserved` is not used; `callback` (may be null) hears of the download's size.
// S_FALSE, with the file: the page has told the user that the file cannot be used
// (IPageDownload::DownloadToCache).
HRESULT URLDownloadToCacheFileA(IUnknown* caller, LPCSTR url, LPSTR path, DWORD size, DWORD reserved,
                                IBindStatusCallback* callback);

// The caller no longer reads a file URLDownloadToCacheFileA gave it: the cache deletes its copy
// now rather than when the page closes. A path the cache did not make is left alone (S_FALSE).
HRESULT ReleaseUrlCacheFileA(IUnknown* caller, LPCSTR path);
