/*
 * Puts the player in a web page as a windowed or windowless OLE control. One object answers the
 * embedding, in-place, view, persistence and object-safety interfaces, and it hands out the
 * IVantri scripting interface as a separate member. In-place activation finds the page document
 * and its window, then sets up the control window and the view on it. It shows the scene once the
 * page's readyState reads "complete", polling with a window timer until then. The host services
 * the player calls run on that page: timers, status text and scripts go through the page window,
 * and downloads go through the page's URL cache with a size limit. Scene, scene document and page
 * objects are torn down in a fixed order, both in deactivation and in the destructor.
 */
#include "hosts/activex/VantriCtl.h"

#include <algorithm>

#include "core/ElementKind.h"
#include "core/Scene.h"
#include "core/SceneElement.h"
#include "geometry/model/QEMReader.h"
#include "geometry/model/QemLimits.h"
#include "hosts/activex/AboutDialog.h"
#include "hosts/activex/ControlModule.h"
#include "hosts/activex/ControlView.h"
#include "hosts/activex/MSXMLSceneDocument.h"
#include "hosts/activex/VantriCtlIds.h"
#include "platform/html/UrlDownload.h"
#include "platform/win32/Win32.h"
#include "player/DownloadManager.h"
#include "player/JpegTraceFile.h"
#include "player/Renderer.h"

namespace {

// The two object-safety options this control reports as supported; SetInterfaceSafetyOptions
// refuses any mask bit outside them.
constexpr DWORD kSafetyOptions = INTERFACESAFE_FOR_UNTRUSTED_CALLER | INTERFACESAFE_FOR_UNTRUSTED_DATA;
// Returned by GetMiscStatus for every aspect.
constexpr DWORD kMiscStatus = OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_INSIDEOUT |
                              OLEMISC_CANTLINKINSIDE | OLEMISC_RECOMPOSEONRESIZE;
static_assert(kMiscStatus == 131473);
// Size of the narrow path buffer the cache download fills, terminator included.
constexpr std::size_t kCachePathSize = 260;

// Refuses a download larger than its reader takes, before the page's cache copies anything.
class CDownloadLimit final : public IBindStatusCallback {
public:
    // The limit is in bytes and is compared with the size the download reports when its data
    // begins.
    explicit CDownloadLimit(std::uint64_t limit) : m_limit(limit) {}
    CDownloadLimit(const CDownloadLimit&) = delete;
    CDownloadLimit& operator=(const CDownloadLimit&) = delete;
    ~CDownloadLimit() = default;

    // Answers only IUnknown and IBindStatusCallback, both as this one object; the out pointer is
    // nulled first, so a refused interface leaves null behind.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (!(iid == IID_IUnknown) && !(iid == IID_IBindStatusCallback))
            return E_NOINTERFACE;
        *object = static_cast<IBindStatusCallback*>(this);
        return S_OK;
    }
    // Lives on the stack of the one download it is given to.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    // Only the status that starts the data carries the size checked: with a limit of 1000 bytes, a
    // reported maximum of 1500 answers E_ABORT; every other status, or a size within the limit,
    // answers S_OK.
    HRESULT OnProgress(ULONG, ULONG progressMax, ULONG statusCode, LPCOLESTR) override
    {
        return statusCode == BINDSTATUS_BEGINDOWNLOADDATA && progressMax > m_limit ? E_ABORT : S_OK;
    }

private:
    std::uint64_t m_limit;
};

} // namespace

CVantriCtl::CVantriCtl()
{
    CControlModule& module = CControlModule::Get();
    // Locks the module for the control's lifetime; the destructor's last step unlocks it.
    module.Lock();
    // The JPEG loader traces into the folder the environment names, and only then; the setting is
    // read again for every new control.
    jpeg_trace_install_from_environment();
    // The player owns the view; the control keeps a pointer for its own operations.
    auto view = std::make_unique<CControlView>();
    // Taken before the move, since the unique pointer is empty once the player has the view.
    m_controlView = view.get();
    view->SetModuleInstance(module.GetInstance());
    view->CreateContextMenu();
    view->SetPlayer(this);
    SetView(std::move(view));
}

CVantriCtl::~CVantriCtl()
{
    // The control window goes first, so no window message reaches the control while its members
    // are torn down; the renderer is then released before the scene is dropped.
    DestroyControlWindow();
    if (m_controlView)
        m_controlView->ReleaseRenderer();
    // The scene goes before the document that built it (its text geometry uses the document's
    // fonts), and both while this player is whole: deleting them may still reach the host. The
    // page goes after them, so that the scene's page timers are cancelled through it.
    DropScene();
    m_sceneDocument.reset();
    m_pageDocument.Reset();
    m_pageWindow.Reset();
    m_url.reset();
    m_view.reset();
    m_controlView = nullptr;
    m_viewSink.Reset();
    m_inPlaceSite.Reset();
    m_clientSite.Reset();
    CControlModule::Get().Unlock();
}

// --- IUnknown

HRESULT CVantriCtl::QueryInterface(REFIID iid, void** object)
{
    // Every interface but IVantri and IDispatch is this object; those two are the scripting
    // member. A refused interface leaves the out pointer null.
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IOleObject)
        *object = static_cast<IOleObject*>(this);
    else if (iid == IID_IVantri || iid == IID_IDispatch)
        *object = static_cast<IVantri*>(&m_scripting);
    else if (iid == IID_IViewObjectEx || iid == IID_IViewObject2 || iid == IID_IViewObject)
        *object = static_cast<IViewObjectEx*>(this);
    else if (iid == IID_IOleInPlaceObjectWindowless || iid == IID_IOleInPlaceObject || iid == IID_IOleWindow)
        *object = static_cast<IOleInPlaceObjectWindowless*>(this);
    else if (iid == IID_IOleInPlaceActiveObject)
        *object = static_cast<IOleInPlaceActiveObject*>(this);
    else if (iid == IID_IPersistStorage)
        *object = static_cast<IPersistStorage*>(this);
    else if (iid == IID_IObjectSafety)
        *object = static_cast<IObjectSafety*>(this);
    else if (iid == IID_IPersistPropertyBag || iid == IID_IPersist)
        *object = static_cast<IPersistPropertyBag*>(this);
    else
        return E_NOINTERFACE;
    // One reference for the caller, counted on this object whichever interface was handed out.
    AddRef();
    return S_OK;
}

ULONG CVantriCtl::AddRef()
{
    return ++m_refs;
}

ULONG CVantriCtl::Release()
{
    // Deletes the control when the last reference goes; the count is read into a local first,
    // since no member may be touched after the delete.
    ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

IUnknown* CVantriCtl::GetControllingUnknown()
{
    // The same pointer QueryInterface gives for IUnknown, so the download and cache calls name the
    // control by its COM identity.
    return static_cast<IOleObject*>(this);
}

// --- host services

void CVantriCtl::CreateSceneDocument()
{
    // The scene lives in a data island of the page (XMLID), or in the island the document
    // inserts and loads a source path into.
    auto document = std::make_unique<CMSXMLSceneDocument>();
    // Kept before the move: the player owns the document after SetSceneDocument, and the raw
    // pointer gives it the player, page and window. A page not yet found (before activation) is
    // passed as null.
    CMSXMLSceneDocument* raw = document.get();
    SetSceneDocument(std::move(document));
    raw->SetPlayer(this);
    raw->SetPage(m_pageDocument.Get());
    raw->SetWindow(m_window);
}

void CVantriCtl::ClearInterval(std::int32_t id)
{
    // Without a page window there is nothing to cancel.
    if (m_pageWindow)
        m_pageWindow->clearInterval(id);
}

void CVantriCtl::ClearTimeout(std::int32_t id)
{
    if (m_pageWindow)
        m_pageWindow->clearTimeout(id);
}

void CVantriCtl::ShowStatus(const std::string& text)
{
    // Needs both page objects; the UTF-8 text becomes the page window's status text.
    if (!m_pageDocument || !m_pageWindow)
        return;
    BstrPtr status = make_bstr_utf8(text);
    m_pageWindow->put_status(status.get());
}

std::int32_t CVantriCtl::ExecScript(const std::string& text)
{
    // An empty text runs nothing; the answer is always 0.
    if (!text.empty())
        RunPageScript(bstr_from_utf8(text));
    return 0;
}

void CVantriCtl::RunPageScript(BSTR code)
{
    // Takes ownership of the string, so it is freed on every return, the early one included.
    BstrPtr owned(code);
    if (SysStringLen(code) == 0 || !m_pageWindow)
        return;
    VARIANT result;
    VariantInit(&result);
    // The script's result is not used and is cleared at once.
    m_pageWindow->execScript(code, nullptr, &result);
    VariantClear(&result);
}

bool CVantriCtl::IsPageComplete()
{
    if (!m_pageDocument)
        return false;
    BSTR state = nullptr;
    // Any other ready state, such as "interactive", reads as not complete.
    m_pageDocument->get_readyState(&state);
    BstrPtr owned(state);
    return bstr_to_utf8(state) == "complete";
}

bool CVantriCtl::DisplayScene()
{
    // The player reads the model only when no XML source is set.
    const bool readsSaidModel = m_keptModelSaid && GetSourceIsModel() && !GetSourceIsXMLFile() && !GetSourceIsXMLId();
    // The guard lives for the whole base call and holds message boxes only when the model source
    // is the one read and m_keptModelSaid is set.
    const CHeldMessageBoxes held(readsSaidModel);
    return CPlayer::DisplayScene();
}

bool CVantriCtl::DownloadToCache(const std::string& url, std::string& localPath, std::uint64_t limit, bool* said)
{
    // The download call is a narrow "A" one: its texts are in the ANSI code page, the player's
    // in UTF-8.
    BstrPtr wideUrl = make_bstr_utf8(url);
    const std::string ansiUrl = bstr_to_ansi(wideUrl.get());
    char path[kCachePathSize] = "";
    CDownloadLimit refuseLarger(limit);
    // The limit callback serves as the status callback of this one download.
    HRESULT hr =
        URLDownloadToCacheFileA(GetControllingUnknown(), ansiUrl.c_str(), path, sizeof path, 0, &refuseLarger);
    // Cleared first: a failure answers false with an empty path, whatever the caller passed in.
    localPath.clear();
    if (SUCCEEDED(hr)) {
        BstrPtr widePath = make_bstr(path);
        localPath = bstr_to_utf8(widePath.get());
    }
    // said is set only when the call answered S_FALSE and still gave a path; S_OK gives false.
    if (said)
        *said = hr == S_FALSE && !localPath.empty();
    return !localPath.empty();
}

void CVantriCtl::KeepSourceCopy(std::string& kept, const std::string& localPath)
{
    // Keeping the same path again changes nothing; otherwise the previous cache copy is released
    // before the new path is kept, and an empty previous path releases nothing.
    if (localPath == kept)
        return;
    ReleaseCacheCopy(kept);
    kept = localPath;
}

void CVantriCtl::ReleaseCacheCopy(const std::string& localPath)
{
    // An empty path, as a failed download leaves, has no cache copy to release.
    if (localPath.empty())
        return;
    BstrPtr widePath = make_bstr_utf8(localPath);
    ReleaseUrlCacheFileA(GetControllingUnknown(), bstr_to_ansi(widePath.get()).c_str());
}

void CVantriCtl::RequestDownload(const std::string& url, CSceneElement* element)
{
    if (url.empty())
        return;
    // A request the manager does not add starts no download.
    if (!m_downloadManager->AddRequest(url, element))
        return;
    // Synchronous: the waiting element has its file (or the failure) before this returns. The
    // caches then hold what the file gave, so the copy goes: a later request of the url takes the
    // model or image from the caches, or fetches the file again once they let it go.
    const bool model = element && (element->GetKind() == KIND_GEOM_URL || element->GetKind() == KIND_VOL_GEOM);
    std::string local;
    bool said = false;
    // Model files (the GeomRef and volume geometry kinds) are limited by the QEM reader's largest
    // file; everything else, and a request with no element, by the image byte limit.
    DownloadToCache(url, local, model ? std::uint64_t(CQEMReader::GetMaxFileSize()) : std::uint64_t(QEM_MAX_IMAGE_BYTES),
                    &said);
    {
        // The element's reader may show a box about a file the page has said it cannot use.
        const CHeldMessageBoxes held(said);
        // Told with the local path, empty when the download failed, so the waiting element learns
        // either outcome.
        m_downloadManager->OnDownloadDone(url, local);
    }
    // Released after the manager is done with the file; then the manager lets go of its own record
    // of the url.
    ReleaseCacheCopy(local);
    m_downloadManager->ReleaseFile(url);
}

// Links are not opened by this host.
void CVantriCtl::OpenLink(const std::string&) {}

std::int32_t CVantriCtl::SetTimeout(const std::string& code, float milliseconds)
{
    // Both timer kinds share one starter that takes the page window method as a member pointer.
    return StartPageTimer(&IHTMLWindow2::setTimeout, code, milliseconds);
}

std::int32_t CVantriCtl::SetInterval(const std::string& code, float milliseconds)
{
    return StartPageTimer(&IHTMLWindow2::setInterval, code, milliseconds);
}

std::int32_t CVantriCtl::StartPageTimer(PageTimerStart start, const std::string& code, float milliseconds)
{
    // Without a page window no timer starts and the answer is 0, the same answer as a failed
    // start.
    if (!m_pageWindow)
        return 0;
    BstrPtr text = make_bstr_utf8(code);
    ScopedVariant language;
    language->vt = VT_BSTR;
    // The code always runs as JavaScript on the page.
    language->bstrVal = bstr_from_utf8("javascript");
    LONG id = 0;
    // The delay passes through ClampDelay before the page sees it.
    if (FAILED((m_pageWindow.Get()->*start)(text.get(), ClampDelay(milliseconds), language.get(), &id)))
        return 0;
    return id;
}

void CVantriCtl::ShowAbout()
{
    CAboutDialog dialog;
    dialog.DoModal(m_window);
}

HDC CVantriCtl::GetDC()
{
    // Without a control window no context is handed out; a context from ::GetDC is released with
    // ReleaseDC on the same window.
    return m_window ? ::GetDC(m_window) : nullptr;
}

// --- scene lifetime

void CVantriCtl::DropScene()
{
    // Nothing to do without a scene, so a second drop does nothing.
    CScene* scene = m_scene.get();
    if (!scene)
        return;
    // The page must not run timer scripts of a scene that is gone.
    CancelPageTimers(*scene);
    // The view stops drawing the scene and forgets its solids before the scene is freed; the
    // renderer, when there is one, lets go of it too.
    if (m_controlView) {
        m_controlView->SetScene(nullptr);
        m_controlView->ForgetAllSolids();
        if (CRenderer* renderer = m_controlView->GetRenderer())
            renderer->AttachScene(nullptr);
    }
    // Pending downloads must not deliver to elements of the freed scene.
    m_downloadManager->ForgetAllWaiters();
    m_downloadManager->SetScene(nullptr);
    if (m_sceneDocument)
        m_sceneDocument->ForgetScene();
    // The observer is cleared last, just before the scene is destroyed.
    scene->SetObserver(nullptr);
    m_scene.reset();
}

void CVantriCtl::ShowSceneWhenPageComplete()
{
    // Once the page has read complete, later calls show the scene directly without asking the page
    // again.
    if (m_pageComplete) {
        DisplayScene();
        return;
    }
    // Not complete yet: the kPageTimer window timer is started, replacing one of the same id;
    // without a control window nothing is started.
    m_pageComplete = IsPageComplete();
    if (m_pageComplete) {
        // Stopped first: showing the scene may start the view's own wait on the same timer id.
        if (m_window)
            ::KillTimer(m_window, kPageTimer);
        DisplayScene();
    } else if (m_window) {
        ::SetTimer(m_window, kPageTimer, kPageTimerPeriodMs, nullptr);
    }
}

void CVantriCtl::FireViewChange()
{
    // In place with a window, the window is invalidated without erasing; otherwise the advise
    // sink, if any, is told the content changed (all parts, index -1).
    if (m_inPlaceActive && m_window)
        InvalidateRect(m_window, nullptr, FALSE);
    else if (m_viewSink)
        m_viewSink->OnViewChange(DVASPECT_CONTENT, -1);
}

HRESULT CVantriCtl::OnDraw()
{
    // Drawing happens only in place; otherwise this answers S_OK having drawn nothing.
    if (m_inPlaceActive)
        m_scripting.DisplayScene();
    return S_OK;
}

// --- IOleObject

HRESULT CVantriCtl::SetClientSite(IOleClientSite* site)
{
    // A null site clears the held one.
    m_clientSite = ComPtr<IOleClientSite>(site);
    return S_OK;
}

HRESULT CVantriCtl::GetClientSite(IOleClientSite** site)
{
    if (!site)
        return E_POINTER;
    *site = m_clientSite.Get();
    // The caller gets its own reference; with no site it gets null and S_OK.
    if (*site)
        (*site)->AddRef();
    return S_OK;
}

HRESULT CVantriCtl::SetHostNames(LPCOLESTR, LPCOLESTR)
{
    // Host names are not used.
    return S_OK;
}

HRESULT CVantriCtl::Close(DWORD)
{
    // Closing deactivates in place, which drops the scene and the window, and stops view
    // notifications.
    InPlaceDeactivate();
    m_viewSink.Reset();
    return S_OK;
}

HRESULT CVantriCtl::DoVerb(LONG verb, const MSG*, IOleClientSite* site, LONG, HWND, LPCRECT position)
{
    // A site given here is adopted only when none was set before.
    if (site && !m_clientSite)
        SetClientSite(site);
    switch (verb) {
    // Every activating verb takes the same path; in InPlaceActivate the verb only decides whether
    // the site is told of UI activation.
    case OLEIVERB_PRIMARY:
    case OLEIVERB_SHOW:
    case OLEIVERB_UIACTIVATE:
    case OLEIVERB_INPLACEACTIVATE:
        return InPlaceActivate(verb, position);
    // Hiding only hides the control window; the control stays active in place.
    case OLEIVERB_HIDE:
        if (m_window)
            ShowWindow(m_window, SW_HIDE);
        return S_OK;
    // Any other verb, such as open or properties, is not supported.
    default:
        return E_NOTIMPL;
    }
}

HRESULT CVantriCtl::GetUserClassID(CLSID* clsid)
{
    // The user class is the control's own class id.
    return GetClassID(clsid);
}

HRESULT CVantriCtl::SetExtent(DWORD aspect, SIZEL* size)
{
    // Only the content aspect has an extent; the size is kept as given, and the property bag's _cx
    // and _cy write it too.
    if (!size)
        return E_POINTER;
    if (aspect != DVASPECT_CONTENT)
        return E_FAIL;
    m_extent = *size;
    return S_OK;
}

HRESULT CVantriCtl::GetExtent(DWORD aspect, SIZEL* size)
{
    if (!size)
        return E_POINTER;
    if (aspect != DVASPECT_CONTENT)
        return E_FAIL;
    *size = m_extent;
    return S_OK;
}

HRESULT CVantriCtl::GetMiscStatus(DWORD, DWORD* status)
{
    // The status is the same for every aspect.
    if (!status)
        return E_POINTER;
    *status = kMiscStatus;
    return S_OK;
}

// --- in-place activation

LRESULT CVantriCtl::ControlWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The control pointer passed to CreateWindowEx arrives with WM_CREATE and is kept as a window
    // property; messages before it find no property and go to the default procedure.
    if (message == WM_CREATE) {
        auto* create = reinterpret_cast<CREATESTRUCT*>(lParam);
        if (create && create->lpCreateParams)
            SetProp(window, "this ptr", create->lpCreateParams);
    }
    auto* control = static_cast<CVantriCtl*>(GetProp(window, "this ptr"));
    LRESULT result = 0;
    // The control handles a message only when this window is the one it records as its own;
    // everything else goes to the default procedure.
    if (control && control->m_window == window && control->ProcessWindowMessage(window, message, wParam, lParam, result))
        return result;
    // With the window's last message, its property goes.
    if (message == WM_NCDESTROY)
        RemoveProp(window, "this ptr");
    return DefWindowProc(window, message, wParam, lParam);
}

bool CVantriCtl::CreateControlWindow(HWND parent, const RECT& position)
{
    HINSTANCE instance = CControlModule::Get().GetInstance();
    WNDCLASS wc{};
    wc.lpfnWndProc = &CVantriCtl::ControlWindowProc;
    wc.hInstance = instance;
    wc.lpszClassName = "VantriCtlWindow";
    RegisterClass(&wc); // refused when already known: the first registration serves
    // A child of a live parent window, else an unowned popup at the given screen position.
    DWORD style = WS_VISIBLE | (parent && IsWindow(parent) ? WS_CHILD : WS_POPUP);
    // Set before creation: the window's first messages already look the control up.
    m_window = CreateWindowEx(0, "VantriCtlWindow", "", style, position.left, position.top,
                              position.right - position.left, position.bottom - position.top,
                              (style & WS_CHILD) ? parent : nullptr, nullptr, instance, this);
    // False when no window could be made; the control then has no window.
    return m_window != nullptr;
}

void CVantriCtl::DestroyControlWindow()
{
    if (!m_window)
        return;
    ::KillTimer(m_window, kPageTimer);
    // The property goes before the window is destroyed, so its destroy messages no longer reach
    // the control.
    RemoveProp(m_window, "this ptr");
    DestroyWindow(m_window);
    m_window = nullptr;
}

void CVantriCtl::TakeAmbientBackColor()
{
    // The container's ambient colour (an OLE colour, 0x00BBGGRR) when it has one, else the
    // page's bgColor text.
    if (auto ambient = m_clientSite.As<IDispatch>(IID_IDispatch)) {
        ScopedVariant value;
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        if (SUCCEEDED(ambient->Invoke(DISPID_AMBIENT_BACKCOLOR, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET,
                                      &none, value.get(), nullptr, nullptr))) {
            ScopedVariant color;
            if (SUCCEEDED(VariantChangeType(color.get(), value.get(), 0, VT_I4))) {
                auto ole = std::uint32_t(color->lVal);
                // The channels are swapped: an OLE colour 0x00336699 (red 0x99, green 0x66, blue
                // 0x33) becomes 0x00996633, red in the high byte.
                std::uint32_t rgb = ((ole & 0xFF) << 16) | (ole & 0xFF00) | ((ole >> 16) & 0xFF);
                SetBackColor(std::int32_t(rgb));
                return;
            }
        }
    }
    // Reached when the site has no dispatch, or the ambient property fails or is not a number; the
    // page document must be set, as InPlaceActivate ensures before calling this.
    ScopedVariant bg;
    if (SUCCEEDED(m_pageDocument->get_bgColor(bg.get())) && bg->vt == VT_BSTR)
        SetBackColorText(bstr_to_utf8(bg->bstrVal));
}

HRESULT CVantriCtl::InPlaceActivate(LONG verb, const RECT* position)
{
    // 1. The base activation: the site agrees, the window is made (its result is not examined).
    RECT pos = position ? *position : RECT{};
    // Activation needs a client site and runs once; a site that refuses leaves the control
    // inactive, and the steps below still run.
    if (!m_inPlaceActive && m_clientSite) {
        auto site = m_clientSite.As<IOleInPlaceSite>(IID_IOleInPlaceSite);
        if (site && site->CanInPlaceActivate() == S_OK) {
            site->OnInPlaceActivate();
            m_inPlaceSite = site;
            m_inPlaceActive = true;
            RECT sitePos{}, clip{};
            // A position the caller gave wins over the site's window context.
            if (SUCCEEDED(site->GetWindowContext(&sitePos, &clip)) && !position)
                pos = sitePos;
            HWND parent = nullptr;
            site->GetWindow(&parent);
            // The window is made only once; it is a child of the site's window when that is a live
            // window.
            if (!m_window)
                CreateControlWindow(parent, pos);
        }
    } else if (m_inPlaceActive && m_window && position) {
        // Already active: a given position only moves the window.
        MoveWindow(m_window, pos.left, pos.top, pos.right - pos.left, pos.bottom - pos.top, TRUE);
    }
    // The site hears of UI activation only for that verb, and only once the control is active in
    // place.
    if (m_inPlaceActive && verb == OLEIVERB_UIACTIVATE && m_inPlaceSite)
        m_inPlaceSite->OnUIActivate();

    // 2. The position is kept.
    m_position = pos;

    // 3. The page objects, once.
    if (!m_pageDocument) {
        ComPtr<IOleContainer> container;
        if (m_clientSite)
            m_clientSite->GetContainer(container.Put());
        auto document = container.As<IHTMLDocument2>(IID_IHTMLDocument2);
        // A container that is no page document ends activation here, without a view; later
        // activations try again while the page is still unknown.
        if (!document)
            return S_OK; // not in a page: nothing to show
        m_pageDocument = document;
        // The page window serves the timers, status text and scripts.
        m_pageDocument->get_parentWindow(m_pageWindow.Put());
        // A back colour set by a property wins over the container's.
        if (!m_backColorGiven)
            TakeAmbientBackColor();
    }

    // 4. The window the view draws into: the control's own; in a windowless site, the window of
    // the device context the site hands out.
    HWND window = m_window;
    if (!window && m_inPlaceSite) {
        if (auto windowless = m_inPlaceSite.As<IOleInPlaceSiteWindowless>(IID_IOleInPlaceSiteWindowless)) {
            HDC dc = nullptr;
            if (SUCCEEDED(windowless->GetDC(nullptr, 0, &dc)) && dc) {
                // Only the window is kept; the context goes back to the site at once.
                window = WindowFromDC(dc);
                windowless->ReleaseDC(dc);
            }
        }
    }

    // 5. The view on the window, and the scene once the page is complete.
    if (IsActive()) {
        WindowRecord record;
        record.window = window;
        record.x = m_position.left;
        record.y = m_position.top;
        // A negative extent reads as zero: left 20 and right 10 give width 0.
        record.width = std::uint32_t(std::max<LONG>(0, m_position.right - m_position.left));
        record.height = std::uint32_t(std::max<LONG>(0, m_position.bottom - m_position.top));
        m_controlView->SetWindow(&record);
        m_controlView->SetAnimation(GetAnimation());
        m_controlView->SetExaminer(GetExaminer());
        // The view gets the window, its size and the player's animation and examiner settings
        // before the scene is shown or its wait starts.
        ShowSceneWhenPageComplete();
    }
    return S_OK;
}

HRESULT CVantriCtl::InPlaceDeactivate()
{
    // Deactivating an inactive control does nothing.
    if (!m_inPlaceActive)
        return S_OK;
    if (m_controlView)
        m_controlView->ReleaseRenderer();
    // The scene goes in every case (an island stays in the page and is read again), and before
    // the document that built it.
    DropScene();
    m_sceneDocument.reset();
    // The player records that no scene is shown.
    SetSceneShown(false);

    m_inPlaceActive = false;
    // The window goes after the scene, and the view's record forgets it so nothing draws into a
    // destroyed window.
    DestroyControlWindow();
    if (m_controlView)
        m_controlView->GetWindowRecord()->window = nullptr;
    if (m_inPlaceSite) {
        // The site hears of deactivation last, and its reference is dropped.
        m_inPlaceSite->OnInPlaceDeactivate();
        m_inPlaceSite.Reset();
    }
    return S_OK;
}

HRESULT CVantriCtl::GetWindow(HWND* window)
{
    if (!window)
        return E_POINTER;
    *window = m_window;
    // A windowless control answers E_FAIL with a null window.
    return m_window ? S_OK : E_FAIL;
}

HRESULT CVantriCtl::ContextSensitiveHelp(BOOL)
{
    return E_NOTIMPL;
}

HRESULT CVantriCtl::UIDeactivate()
{
    return S_OK;
}

HRESULT CVantriCtl::SetObjectRects(LPCRECT position, LPCRECT)
{
    if (!position)
        return E_POINTER;
    m_position = *position;
    if (m_window)
        MoveWindow(m_window, position->left, position->top, position->right - position->left,
                   position->bottom - position->top, TRUE);
    return S_OK;
}

HRESULT CVantriCtl::ReactivateAndUndo()
{
    return E_NOTIMPL;
}

HRESULT CVantriCtl::OnWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    LRESULT r = 0;
    // Messages a windowless site forwards are processed only when a control window exists; S_FALSE
    // tells the site they were not handled.
    bool handled = m_window && ProcessWindowMessage(m_window, msg, wParam, lParam, r);
    if (result)
        *result = r;
    return handled ? S_OK : S_FALSE;
}

HRESULT CVantriCtl::TranslateAccelerator(MSG*)
{
    // Keys are never taken as accelerators.
    return S_FALSE;
}

HRESULT CVantriCtl::OnFrameWindowActivate(BOOL)
{
    return S_OK;
}

HRESULT CVantriCtl::OnDocWindowActivate(BOOL)
{
    return S_OK;
}

HRESULT CVantriCtl::EnableModeless(BOOL)
{
    return S_OK;
}

// --- IViewObjectEx

HRESULT CVantriCtl::Draw(DWORD aspect, LONG, HDC, const RECTL*)
{
    // Only the content aspect is drawn; the context and bounds the caller gives are not used, and
    // the view draws into its own window.
    if (aspect != DVASPECT_CONTENT)
        return E_FAIL;
    return OnDraw();
}

HRESULT CVantriCtl::SetAdvise(DWORD, DWORD, IAdviseSink* sink)
{
    // A null sink stops view change notifications.
    m_viewSink = ComPtr<IAdviseSink>(sink);
    return S_OK;
}

HRESULT CVantriCtl::GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink)
{
    // Each out parameter is optional; the sink the caller gets carries its own reference.
    if (aspects)
        *aspects = DVASPECT_CONTENT;
    if (flags)
        *flags = 0;
    if (sink) {
        *sink = m_viewSink.Get();
        if (*sink)
            (*sink)->AddRef();
    }
    return S_OK;
}

HRESULT CVantriCtl::GetExtent(DWORD aspect, LONG, SIZEL* size)
{
    // The index is ignored; the extent is the one kept for the aspect.
    return GetExtent(aspect, size);
}

HRESULT CVantriCtl::GetViewStatus(DWORD* status)
{
    if (!status)
        return E_POINTER;
    *status = 0x1; // opaque
    return S_OK;
}

// --- persistence

HRESULT CVantriCtl::GetClassID(CLSID* clsid)
{
    if (!clsid)
        return E_POINTER;
    *clsid = CLSID_CVantriCtl;
    return S_OK;
}

HRESULT CVantriCtl::InitNew()
{
    // A new control starts with nothing to load.
    return S_OK;
}

HRESULT CVantriCtl::Load(IPropertyBag* bag, IErrorLog* log)
{
    if (!bag)
        return E_POINTER;
    // Properties are read in the fixed order of kPropertyOrder, not the bag's order; one the bag
    // lacks is skipped.
    for (const char* name : kPropertyOrder) {
        BstrPtr wide = make_bstr_utf8(name);
        ScopedVariant value;
        if (FAILED(bag->Read(wide.get(), value.get(), log)))
            continue;
        std::string key = name;
        // _cx and _cy set the extent directly: a number from 0 to 4294967295 is truncated, so
        // 320.7 gives 320; anything else leaves the extent as it was.
        if (key == "_cx" || key == "_cy") {
            ScopedVariant number;
            if (SUCCEEDED(VariantChangeType(number.get(), value.get(), 0, VT_R8)) && number->dblVal >= 0 &&
                number->dblVal <= 4294967295.0)
                (key == "_cx" ? m_extent.cx : m_extent.cy) = LONG(std::uint32_t(number->dblVal));
            continue;
        }
        DISPID id = DISPID_UNKNOWN;
        LPOLESTR names[] = {wide.get()};
        // Any other name is put through the scripting interface by its dispatch id; a name it does
        // not know is skipped.
        if (FAILED(m_scripting.GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id)))
            continue;
        DISPID put = DISPID_PROPERTYPUT;
        DISPPARAMS params{value.get(), &put, 1, 1};
        // A value the property cannot take is skipped like a missing one.
        m_scripting.Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
    }
    // Loading always answers S_OK, whatever was read.
    return S_OK;
}

HRESULT CVantriCtl::Save(IPropertyBag*, BOOL, BOOL)
{
    // Properties are never saved, and the control never reads as dirty.
    return E_NOTIMPL;
}

HRESULT CVantriCtl::IsDirty()
{
    return S_FALSE;
}

HRESULT CVantriCtl::InitNew(IStorage*)
{
    return S_OK;
}

HRESULT CVantriCtl::Load(IStorage*)
{
    // Storage persistence takes nothing and keeps nothing.
    return E_NOTIMPL;
}

HRESULT CVantriCtl::Save(IStorage*, BOOL)
{
    return E_NOTIMPL;
}

HRESULT CVantriCtl::SaveCompleted(IStorage*)
{
    return S_OK;
}

HRESULT CVantriCtl::HandsOffStorage()
{
    return S_OK;
}

// --- IObjectSafety

HRESULT CVantriCtl::GetInterfaceSafetyOptions(REFIID iid, DWORD* supported, DWORD* enabled)
{
    if (!supported || !enabled)
        return E_POINTER;
    *supported = *enabled = 0;
    IUnknown* probe = nullptr;
    // Only an interface this control hands out has options; the probe's reference is given back at
    // once.
    if (FAILED(QueryInterface(iid, reinterpret_cast<void**>(&probe))))
        return E_NOINTERFACE;
    probe->Release();
    *supported = kSafetyOptions;
    *enabled = m_safetyEnabled;
    return S_OK;
}

HRESULT CVantriCtl::SetInterfaceSafetyOptions(REFIID iid, DWORD mask, DWORD enabled)
{
    IUnknown* probe = nullptr;
    if (FAILED(QueryInterface(iid, reinterpret_cast<void**>(&probe))))
        return E_NOINTERFACE;
    probe->Release();
    // Any mask bit outside the two options is refused with E_FAIL, changing nothing.
    if (mask & ~kSafetyOptions)
        return E_FAIL;
    // Only the masked bits change, and one setting serves every interface: with none enabled, mask
    // CALLER and enabled CALLER|DATA enable only the caller option.
    m_safetyEnabled = (m_safetyEnabled & ~mask) | (enabled & mask);
    return S_OK;
}
