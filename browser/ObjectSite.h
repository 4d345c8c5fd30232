#pragma once

#include <functional>
#include <string>
#include <utility>

#include "platform/com/Dispatch.h"
#include "platform/com/OleObject.h"
#include "platform/html/HtmlInterfaces.h"

class CPageCache;
class CPageWindow;

// The container's site of one <object>: its client site (the container is the page document,
// which answers IHTMLDocument2), its in-place site (the page window, the object's rectangle),
// the ambient properties (none: a control takes the page's bgColor) and the page's download
// service, confined to the page folder like every other download of the browser.
class CObjectSite final : public IOleClientSite, public IOleInPlaceSite, public IDispatch, public IPageDownload {
public:
    // Every download is told to report: the URL and the cache copy, or the URL and why the page
    // refused it (the control itself only learns that it failed). For a copy, true when the page
    // found that the file cannot be used and said so: the control hears it (S_FALSE).
    using Report = std::function<bool(const std::string& url, const std::string& copy, const std::string& why)>;
    static ComPtr<CObjectSite> Create(CPageWindow& page, CPageCache& cache, HWND window, const RECT& position,
                                      Report report = {});

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override;

    // IOleClientSite
    HRESULT SaveObject() override { return S_OK; }
    HRESULT GetContainer(IOleContainer** container) override;
    HRESULT ShowObject() override { return S_OK; }
    HRESULT OnShowWindow(BOOL) override { return S_OK; }
    HRESULT RequestNewObjectLayout() override { return E_NOTIMPL; }
    // IOleWindow, IOleInPlaceSite
    HRESULT GetWindow(HWND* window) override;
    HRESULT ContextSensitiveHelp(BOOL) override { return S_OK; }
    HRESULT CanInPlaceActivate() override { return S_OK; }
    HRESULT OnInPlaceActivate() override;
    HRESULT OnUIActivate() override { return S_OK; }
    HRESULT GetWindowContext(RECT* position, RECT* clip) override;
    HRESULT OnUIDeactivate(BOOL) override { return S_OK; }
    HRESULT OnInPlaceDeactivate() override;
    HRESULT OnPosRectChange(LPCRECT position) override;
    // IDispatch: the ambient properties
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return DISP_E_MEMBERNOTFOUND;
    }
    // IPageDownload
    HRESULT DownloadToCache(BSTR url, IBindStatusCallback* callback, BSTR* path) override;
    HRESULT ReleaseCacheFile(BSTR path) override;

    bool IsInPlaceActive() const { return m_inPlaceActive; }
    // The page goes: later calls answer that it is gone.
    void Detach() { m_page = nullptr; m_cache = nullptr; }

private:
    CObjectSite(CPageWindow& page, CPageCache& cache, HWND window, const RECT& position, Report report)
        : m_page(&page), m_cache(&cache), m_window(window), m_position(position), m_report(std::move(report))
    {
    }
    ~CObjectSite() = default;

    ULONG m_refs = 1;
    CPageWindow* m_page;
    CPageCache* m_cache;
    HWND m_window;
    RECT m_position;
    Report m_report;
    bool m_inPlaceActive = false;
};
