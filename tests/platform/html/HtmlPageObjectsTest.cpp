#include <gtest/gtest.h>

#include <cstring>

#include "platform/com/Bstr.h"
#include "platform/com/OleObject.h"
#include "platform/html/HtmlPageObjects.h"
#include "platform/html/PageDocument.h"
#include "platform/html/PageWindow.h"
#include "platform/html/UrlDownload.h"

namespace {

TEST(HtmlPageObjects, ReachThePageWindowAndDocument)
{
    CPageWindow window;
    window.GetDocument().SetBgColor("#102030");
    ComPtr<IHTMLDocument2> document = html_document_object(window.GetDocument());

    BSTR state = nullptr;
    ASSERT_EQ(document->get_readyState(&state), S_OK);
    EXPECT_EQ(bstr_to_ansi(BstrPtr(state).get()), "loading");
    ScopedVariant color;
    ASSERT_EQ(document->get_bgColor(color.get()), S_OK);
    EXPECT_EQ(bstr_to_ansi(color->bstrVal), "#102030");
    EXPECT_EQ(document->get_readyState(nullptr), E_POINTER);

    ComPtr<IHTMLWindow2> page;
    ASSERT_EQ(document->get_parentWindow(page.Put()), S_OK);
    BstrPtr code = make_bstr("go()");
    ScopedVariant lang;
    lang->vt = VT_BSTR;
    lang->bstrVal = bstr_from_ansi("javascript");
    LONG id = -1;
    EXPECT_EQ(page->execScript(code.get(), nullptr, nullptr), S_OK);
    EXPECT_EQ(page->setTimeout(code.get(), 99, lang.get(), &id), S_OK);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(page->setInterval(code.get(), 20, lang.get(), &id), S_OK);
    EXPECT_EQ(page->clearInterval(id), S_OK);
    BstrPtr status = make_bstr("Loading ...");
    EXPECT_EQ(page->put_status(status.get()), S_OK);
    EXPECT_EQ(window.GetLog(), (std::vector<std::string>{"execScript: go()", "setTimeout 1 99: go()",
                                                          "setInterval 2 20: go()", "clearInterval 2",
                                                          "status: Loading ..."}));

    // The object asks the same document again, and identity answers only its own interfaces.
    ComPtr<IHTMLDocument2> again;
    ASSERT_EQ(page->get_document(again.Put()), S_OK);
    BSTR again_state = nullptr;
    again->get_readyState(&again_state);
    SysFreeString(again_state);
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(document->QueryInterface(IID_IHTMLWindow2, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
}

// A control whose client site offers the page's download service.
class FakeSite final : public IOleClientSite, public IPageDownload {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (iid == IID_IUnknown || iid == IID_IOleClientSite)
            *object = static_cast<IOleClientSite*>(this);
        else if (iid == IID_IPageDownload)
            *object = static_cast<IPageDownload*>(this);
        else
            return *object = nullptr, E_NOINTERFACE;
        return S_OK;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT SaveObject() override { return E_NOTIMPL; }
    HRESULT GetContainer(IOleContainer**) override { return E_NOTIMPL; }
    HRESULT ShowObject() override { return S_OK; }
    HRESULT OnShowWindow(BOOL) override { return S_OK; }
    HRESULT RequestNewObjectLayout() override { return E_NOTIMPL; }
    HRESULT DownloadToCache(BSTR url, IBindStatusCallback* callback, BSTR* path) override
    {
        urls.push_back(bstr_to_ansi(url));
        // The file's size is told first; a callback may refuse it.
        if (callback && FAILED(callback->OnProgress(0, 5000, BINDSTATUS_BEGINDOWNLOADDATA, url)))
            return *path = nullptr, E_ABORT;
        *path = urls.back() == "refused.vtz" ? nullptr : bstr_from_ansi("/cache/dir/1.vtz");
        // A copy the page has said it cannot use.
        if (*path && urls.back() == "said.vtz")
            return S_FALSE;
        return *path ? S_OK : E_ACCESSDENIED;
    }
    HRESULT ReleaseCacheFile(BSTR path) override
    {
        released.push_back(bstr_to_ansi(path));
        return S_OK;
    }
    std::vector<std::string> urls;
    std::vector<std::string> released;
};

class FakeControl final : public IOleObject {
public:
    explicit FakeControl(IOleClientSite* site) : m_site(site) {}
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (iid != IID_IUnknown && iid != IID_IOleObject)
            return *object = nullptr, E_NOINTERFACE;
        *object = this;
        return S_OK;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT SetClientSite(IOleClientSite*) override { return S_OK; }
    HRESULT GetClientSite(IOleClientSite** site) override
    {
        *site = m_site;
        return S_OK;
    }
    HRESULT SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    HRESULT Close(DWORD) override { return S_OK; }
    HRESULT DoVerb(LONG, const MSG*, IOleClientSite*, LONG, HWND, LPCRECT) override { return S_OK; }
    HRESULT GetUserClassID(CLSID*) override { return E_NOTIMPL; }
    HRESULT SetExtent(DWORD, SIZEL*) override { return S_OK; }
    HRESULT GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
    HRESULT GetMiscStatus(DWORD, DWORD*) override { return E_NOTIMPL; }

private:
    IOleClientSite* m_site;
};

TEST(HtmlPageObjects, PageDocumentBehindTheObjectWhileThePageLives)
{
    ComPtr<IHTMLDocument2> document;
    {
        CPageWindow window;
        document = html_document_object(window.GetDocument());
        EXPECT_EQ(html_page_document(document.Get()), &window.GetDocument());
        // No object, no page.
        EXPECT_EQ(html_page_document(nullptr), nullptr);
    }
    EXPECT_EQ(html_page_document(document.Get()), nullptr); // the page closed
}

TEST(UrlDownload, GoesThroughTheCallersSite)
{
    FakeSite site;
    FakeControl control(&site);
    char path[260] = "stale";
    EXPECT_EQ(URLDownloadToCacheFileA(&control, "models/ball.vtz", path, sizeof path, 0, nullptr), S_OK);
    EXPECT_STREQ(path, "/cache/dir/1.vtz");

    std::strcpy(path, "stale");
    EXPECT_TRUE(FAILED(URLDownloadToCacheFileA(&control, "refused.vtz", path, sizeof path, 0, nullptr)));
    EXPECT_STREQ(path, "");
    char small[8] = "stale";
    EXPECT_EQ(URLDownloadToCacheFileA(&control, "models/ball.vtz", small, sizeof small, 0, nullptr), E_OUTOFMEMORY);
    EXPECT_STREQ(small, "");
    EXPECT_EQ(URLDownloadToCacheFileA(&control, nullptr, path, sizeof path, 0, nullptr), E_INVALIDARG);
    // The page's word that the copy cannot be used reaches the caller with the copy.
    std::strcpy(path, "stale");
    EXPECT_EQ(URLDownloadToCacheFileA(&control, "said.vtz", path, sizeof path, 0, nullptr), S_FALSE);
    EXPECT_STREQ(path, "/cache/dir/1.vtz");
    EXPECT_EQ(site.urls,
              (std::vector<std::string>{"models/ball.vtz", "refused.vtz", "models/ball.vtz", "said.vtz"}));

    // The caller's callback hears the size first and may refuse the download.
    class Limit final : public IBindStatusCallback {
    public:
        explicit Limit(ULONG most) : m_most(most) {}
        HRESULT QueryInterface(REFIID, void** object) override { return *object = nullptr, E_NOINTERFACE; }
        ULONG AddRef() override { return 2; }
        ULONG Release() override { return 1; }
        HRESULT OnProgress(ULONG, ULONG progressMax, ULONG status, LPCOLESTR) override
        {
            return status == BINDSTATUS_BEGINDOWNLOADDATA && progressMax > m_most ? E_ABORT : S_OK;
        }

    private:
        ULONG m_most;
    };
    Limit tight(4999), loose(5000);
    EXPECT_EQ(URLDownloadToCacheFileA(&control, "models/ball.vtz", path, sizeof path, 0, &tight), E_ABORT);
    EXPECT_STREQ(path, "");
    EXPECT_EQ(URLDownloadToCacheFileA(&control, "models/ball.vtz", path, sizeof path, 0, &loose), S_OK);
    // A copy the caller lets go is handed back to the site's cache.
    EXPECT_EQ(ReleaseUrlCacheFileA(&control, path), S_OK);
    EXPECT_EQ(site.released, std::vector<std::string>{"/cache/dir/1.vtz"});
}

} // namespace
