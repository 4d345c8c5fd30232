/*
 * Copies a URL into a local cache file for a control, preferring the download service of the
 * caller's client site and otherwise the browser page's cache, and releases such files again. The
 * progress callback, when given, is wrapped as a cache acceptor so it can refuse a download on its
 * size.
 */
#include "platform/html/UrlDownload.h"

#include <cstring>

#include "platform/com/Bstr.h"
#include "platform/com/OleObject.h"
#include "platform/html/HtmlInterfaces.h"
#include "platform/html/PageCache.h"

namespace {

// The download service of the caller's client site, when it has one.
ComPtr<IPageDownload> site_download(IUnknown* caller)
{
    if (!caller)
        return {};
    ComPtr<IOleObject> object;
    // The client site is reached through the caller's IOleObject; any failed step means there is
    // no site service.
    if (FAILED(caller->QueryInterface(IID_IOleObject, object.PutVoid())) || !object)
        return {};
    ComPtr<IOleClientSite> site;
    if (FAILED(object->GetClientSite(site.Put())) || !site)
        return {};
    return site.As<IPageDownload>(IID_IPageDownload);
}

} // namespace

CPageCache::Acceptor download_acceptor(IBindStatusCallback* callback, const std::string& url)
{
    if (!callback)
        return nullptr;
    return [callback, url](std::uint64_t bytes) {
        // Sizes beyond 32 bits are reported as 0xffffffff, since progressMax is a ULONG.
        const ULONG reported = bytes > 0xffffffffu ? 0xffffffffu : ULONG(bytes);
        BstrPtr text = make_bstr(url);
        return SUCCEEDED(callback->OnProgress(0, reported, BINDSTATUS_BEGINDOWNLOADDATA, text.get()));
    };
}

HRESULT URLDownloadToCacheFileA(IUnknown* caller, LPCSTR url, LPSTR path, DWORD size, DWORD,
                                IBindStatusCallback* callback)
{
    // The buffer is emptied first, so every later failure leaves an empty path.
    if (path && size > 0)
        path[0] = '\0';
    if (!url || !path || size == 0)
        return E_INVALIDARG;

    std::string local;
    HRESULT answer = S_OK;
    if (ComPtr<IPageDownload> service = site_download(caller)) {
        BstrPtr wideUrl = make_bstr(url);
        BSTR result = nullptr;
        HRESULT hr = service->DownloadToCache(wideUrl.get(), callback, &result);
        BstrPtr owned(result);
        if (FAILED(hr) || !owned)
            return FAILED(hr) ? hr : E_FAIL;
        local = bstr_to_ansi(owned.get());
        // hr may be S_FALSE, which is passed on together with the file.
        answer = hr;
    } else if (CPageCache* cache = html_page_cache()) {
        std::string why;
        if (!cache->Download(url, local, why, download_acceptor(callback, url)))
            return E_FAIL;
    } else {
        return E_FAIL;
    }
    if (local.empty())
        return E_FAIL;
    // The path needs room for its terminator: 10 characters need a size of 11 or more.
    if (local.size() >= size)
        return E_OUTOFMEMORY;
    std::memcpy(path, local.c_str(), local.size() + 1);
    return answer;
}

HRESULT ReleaseUrlCacheFileA(IUnknown* caller, LPCSTR path)
{
    if (!path || !*path)
        return E_INVALIDARG;
    if (ComPtr<IPageDownload> service = site_download(caller)) {
        BstrPtr widePath = make_bstr(path);
        return service->ReleaseCacheFile(widePath.get());
    }
    if (CPageCache* cache = html_page_cache())
        return cache->Release(path) ? S_OK : S_FALSE;
    return S_FALSE;
}
