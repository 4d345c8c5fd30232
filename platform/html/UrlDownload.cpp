#include "platform/html/UrlDownload.h"

#include <cstring>

#include "platform/html/PageCache.h"

HRESULT URLDownloadToCacheFileA(IUnknown*, const char* url, char* fileName, DWORD bufferSize, DWORD,
                                IBindStatusCallback*)
{
    if (!fileName || bufferSize == 0)
        return E_INVALIDARG;
    fileName[0] = '\0';
    if (!url || !*url)
        return E_INVALIDARG;
    CPageCache* cache = html_page_cache();
    if (!cache)
        return INET_E_DOWNLOAD_FAILURE;
    std::string path, why;
    if (!cache->Download(url, path, why))
        return INET_E_DOWNLOAD_FAILURE;
    if (path.size() + 1 > bufferSize)
        return E_OUTOFMEMORY; // the caller's buffer cannot hold the path: nothing is half written
    std::memcpy(fileName, path.c_str(), path.size() + 1);
    return S_OK;
}
