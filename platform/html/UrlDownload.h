#pragma once

// URLDownloadToCacheFileA: a URL copied into the browser's cache, synchronously. The caller is
// the control's controlling IUnknown; the download goes through the page download service of
// its client site (IPageDownload), so it is resolved against the control's page and confined to
// its folder like every other download of the browser. Without a site, the page the browser
// shows (html_page_cache) serves it.

#include "platform/com/Unknown.h"

// `path` receives the local file (terminated, cut to `size`), empty on failure, which is then
// answered with E_FAIL (or E_INVALIDARG for a missing URL or buffer, E_OUTOFMEMORY when the path
// does not fit). `reserved` and `callback` are not used.
HRESULT URLDownloadToCacheFileA(IUnknown* caller, LPCSTR url, LPSTR path, DWORD size, DWORD reserved,
                                void* callback);
