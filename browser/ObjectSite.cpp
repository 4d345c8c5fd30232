#include "browser/ObjectSite.h"

#include "platform/html/ComSupport.h"
#include "platform/html/HtmlPageObjects.h"
#include "platform/html/PageCache.h"
#include "platform/html/UrlDownload.h"

ComPtr<CObjectSite> CObjectSite::Create(CPageWindow& page, CPageCache& cache, HWND window, const RECT& position,
                                        Report report)
{
    return ComPtr<CObjectSite>::Adopt(new CObjectSite(page, cache, window, position, std::move(report)));
}

HRESULT CObjectSite::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IOleClientSite)
        *object = static_cast<IOleClientSite*>(this);
    else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite)
        *object = static_cast<IOleInPlaceSite*>(this);
    else if (iid == IID_IDispatch)
        *object = static_cast<IDispatch*>(this);
    else if (iid == IID_IPageDownload)
        *object = static_cast<IPageDownload*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG CObjectSite::Release()
{
    ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CObjectSite::GetContainer(IOleContainer** container)
{
    if (!container)
        return E_POINTER;
    *container = nullptr;
    if (!m_page)
        return E_PAGE_GONE;
    return html_document_object(*m_page)->QueryInterface(IID_IOleContainer, reinterpret_cast<void**>(container));
}

HRESULT CObjectSite::GetWindow(HWND* window)
{
    if (!window)
        return E_POINTER;
    *window = m_window;
    return m_window ? S_OK : E_FAIL;
}

HRESULT CObjectSite::OnInPlaceActivate()
{
    m_inPlaceActive = true;
    return S_OK;
}

HRESULT CObjectSite::OnInPlaceDeactivate()
{
    m_inPlaceActive = false;
    return S_OK;
}

HRESULT CObjectSite::GetWindowContext(RECT* position, RECT* clip)
{
    if (!position || !clip)
        return E_POINTER;
    *position = m_position;
    *clip = m_position;
    return S_OK;
}

HRESULT CObjectSite::OnPosRectChange(LPCRECT position)
{
    if (!position)
        return E_POINTER;
    m_position = *position;
    return S_OK;
}

HRESULT CObjectSite::GetTypeInfoCount(UINT* count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT CObjectSite::GetTypeInfo(UINT, LCID, ITypeInfo** info)
{
    if (info)
        *info = nullptr;
    return E_NOTIMPL;
}

HRESULT CObjectSite::DownloadToCache(BSTR url, IBindStatusCallback* callback, BSTR* path)
{
    if (!path)
        return E_POINTER;
    *path = nullptr;
    if (!m_cache)
        return E_PAGE_GONE;
    std::string local, why;
    const std::string text = html_from_bstr(url);
    if (!m_cache->Download(text, local, why, download_acceptor(callback, text))) {
        if (m_report)
            m_report(text, std::string(), why);
        return E_FAIL;
    }
    const bool said = m_report && m_report(text, local, std::string());
    const HRESULT hr = html_to_bstr(local, path);
    return FAILED(hr) ? hr : said ? S_FALSE : S_OK;
}

HRESULT CObjectSite::ReleaseCacheFile(BSTR path)
{
    if (!m_cache)
        return E_PAGE_GONE;
    return m_cache->Release(html_from_bstr(path)) ? S_OK : S_FALSE;
}
