#pragma once

// CVantriCtl: the ActiveX control. A concrete player whose host services go through the page
// objects (the page window and document that in-place activation finds through the client
// site's container), embedded through the OLE interfaces, scripted through IVantri (implemented
// by CVantriScripting, a part of the same COM object) and fed by its window's messages.

#include <cstdint>
#include <memory>
#include <string>

#include "hosts/activex/VantriScripting.h"
#include "platform/com/Bstr.h"
#include "platform/com/ObjectSafety.h"
#include "platform/com/OleObject.h"
#include "platform/com/PropertyBag.h"
#include "platform/html/HtmlInterfaces.h"
#include "platform/win32/Win32Types.h"
#include "player/Player.h"

class CControlView;

class CVantriCtl final : public CPlayer,
                         public IViewObjectEx,
                         public IOleInPlaceObjectWindowless,
                         public IOleInPlaceActiveObject,
                         public IOleObject,
                         public IPersistStorage,
                         public IObjectSafety,
                         public IPersistPropertyBag {
public:
    // The page-readiness wait's window timer.
    static constexpr UINT_PTR kPageTimer = 2;
    static constexpr UINT kPageTimerPeriodMs = 20;
    // The properties the object tag's parameters set, in the order they are loaded.
    static constexpr const char* kPropertyOrder[] = {"_cx",       "_cy",        "URL",
                                                     "HREF",      "RENDERER",   "BACKCOLOR",
                                                     "SHOWSTATS", "FRAMESPERSECOND", "TRIANGLESPERSECOND",
                                                     "ANIMATION", "EXAMINER",   "CONTEXTMENU",
                                                     "XMLID"};

    // A new object with no reference yet (the class factory takes the first).
    CVantriCtl();
    ~CVantriCtl() override;

    // IUnknown (one identity for every interface of the object).
    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // Host services (CPlayer).
    void CreateSceneDocument() override;
    void ClearInterval(std::int32_t id) override;
    void ClearTimeout(std::int32_t id) override;
    void ShowStatus(const std::string& text) override;
    std::int32_t ExecScript(const std::string& text) override;
    void RequestDownload(const std::string& url, CSceneElement* element) override;
    void OpenLink(const std::string& url) override;
    std::int32_t SetTimeout(const std::string& code, float milliseconds) override;
    std::int32_t SetInterval(const std::string& code, float milliseconds) override;
    void ShowAbout() override;
    // Shows the current source as the player does; a model source that the page has said it cannot
    // use is read with the model reader's message boxes held back (the page's line says it).
    bool DisplayScene() override;

    // The control's own operations.
    virtual IUnknown* GetControllingUnknown();
    // Runs the code in the page in its default language; takes the BSTR and frees it.
    virtual void RunPageScript(BSTR code);
    // True when the page document's readyState is exactly "complete".
    virtual bool IsPageComplete();

    // IOleObject.
    HRESULT SetClientSite(IOleClientSite* site) override;
    HRESULT GetClientSite(IOleClientSite** site) override;
    HRESULT SetHostNames(LPCOLESTR containerApp, LPCOLESTR containerObj) override;
    HRESULT Close(DWORD saveOption) override;
    HRESULT DoVerb(LONG verb, const MSG* msg, IOleClientSite* site, LONG index, HWND parent, LPCRECT position) override;
    HRESULT GetUserClassID(CLSID* clsid) override;
    HRESULT SetExtent(DWORD aspect, SIZEL* size) override;
    HRESULT GetExtent(DWORD aspect, SIZEL* size) override;
    HRESULT GetMiscStatus(DWORD aspect, DWORD* status) override;

    // IOleWindow, IOleInPlaceObject(Windowless).
    HRESULT GetWindow(HWND* window) override;
    HRESULT ContextSensitiveHelp(BOOL enterMode) override;
    HRESULT InPlaceDeactivate() override;
    HRESULT UIDeactivate() override;
    HRESULT SetObjectRects(LPCRECT position, LPCRECT clip) override;
    HRESULT ReactivateAndUndo() override;
    HRESULT OnWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    // IOleInPlaceActiveObject.
    HRESULT TranslateAccelerator(MSG* msg) override;
    HRESULT OnFrameWindowActivate(BOOL activate) override;
    HRESULT OnDocWindowActivate(BOOL activate) override;
    HRESULT EnableModeless(BOOL enable) override;

    // IViewObjectEx.
    HRESULT Draw(DWORD aspect, LONG index, HDC dc, const RECTL* bounds) override;
    HRESULT SetAdvise(DWORD aspects, DWORD flags, IAdviseSink* sink) override;
    HRESULT GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) override;
    HRESULT GetExtent(DWORD aspect, LONG index, SIZEL* size) override;
    HRESULT GetViewStatus(DWORD* status) override;

    // IPersist, IPersistPropertyBag, IPersistStorage.
    HRESULT GetClassID(CLSID* clsid) override;
    HRESULT InitNew() override;
    HRESULT Load(IPropertyBag* bag, IErrorLog* log) override;
    HRESULT Save(IPropertyBag* bag, BOOL clearDirty, BOOL saveAll) override;
    HRESULT IsDirty() override;
    HRESULT InitNew(IStorage* storage) override;
    HRESULT Load(IStorage* storage) override;
    HRESULT Save(IStorage* storage, BOOL sameAsLoad) override;
    HRESULT SaveCompleted(IStorage* storage) override;
    HRESULT HandsOffStorage() override;

    // IObjectSafety.
    HRESULT GetInterfaceSafetyOptions(REFIID iid, DWORD* supported, DWORD* enabled) override;
    HRESULT SetInterfaceSafetyOptions(REFIID iid, DWORD mask, DWORD enabled) override;

    // The control's activation with a verb and the object's rectangle (null: ask the site).
    HRESULT InPlaceActivate(LONG verb, const RECT* position);
    // The window's messages; false when the message goes on to the default processing.
    bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // Draws when in-place active; S_OK in every case.
    HRESULT OnDraw();

    // State the scripting interface and tests read.
    bool IsInPlaceActive() const { return m_inPlaceActive; }
    // In-place active with a view.
    bool IsActive() const { return m_inPlaceActive && m_controlView; }
    bool IsPageKnown() const { return bool(m_pageDocument); }
    HWND GetControlWindow() const { return m_window; }
    CControlView* GetControlView() const { return m_controlView; }
    IHTMLWindow2* GetPageWindow() const { return m_pageWindow.Get(); }
    IHTMLDocument2* GetPageDocument() const { return m_pageDocument.Get(); }
    bool GetPageCompleteFlag() const { return m_pageComplete; }
    // A device context of the control's window (for text geometry); released by the caller.
    HDC GetDC();
    IVantri& Scripting() { return m_scripting; }

    // The invalidation or view-change notice after a scene edit.
    void FireViewChange();
    // The page-readiness test of XMLID put and activation: shows the scene when the page is
    // complete, else waits on timer 2.
    void ShowSceneWhenPageComplete();
    // Deletes the current scene; the view, the renderer, the download manager and the scene
    // document all forget it first.
    void DropScene();

private:
    friend class CVantriScripting;

    static LRESULT ControlWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool CreateControlWindow(HWND parent, const RECT& position);
    // Stops the page-readiness timer, unhooks the control from its window and destroys it.
    void DestroyControlWindow();
    void TakeAmbientBackColor();
    // Every downloadable source goes through the page's cache; false when it was refused. A file
    // larger than limit (what the file's reader takes) is refused before it is copied. *said (when
    // given) tells whether the page has told the user that the copy cannot be used: what the
    // control would show about it is then held back.
    bool DownloadToCache(const std::string& url, std::string& localPath, std::uint64_t limit, bool* said = nullptr);
    // The copy of a new source becomes the one kept in its slot (the model of URL, the XML file
    // of VTSetSource); the one it replaces goes, since nothing reads it again.
    void KeepSourceCopy(std::string& kept, const std::string& localPath);
    // The page's cache deletes a copy the control no longer reads.
    void ReleaseCacheCopy(const std::string& localPath);
    void OnKey(bool down, WPARAM virtualKey, LPARAM lParam);
    void OnPageTimer();
    // Starts code on a page-window timer (setTimeout or setInterval) in JavaScript; its id, 0
    // without a page window or when the page refuses.
    using PageTimerStart = HRESULT (IHTMLWindow2::*)(BSTR, LONG, VARIANT*, LONG*);
    std::int32_t StartPageTimer(PageTimerStart start, const std::string& code, float milliseconds);

    ULONG m_refs = 0;
    CVantriScripting m_scripting{*this};

    CControlView* m_controlView = nullptr; // owned by the player (CPlayer::m_view)
    BstrPtr m_url;
    // The cache copies of the current sources, read again when the control is activated again.
    std::string m_keptModel;
    std::string m_keptXml;
    bool m_keptModelSaid = false; // the page has said that the kept model cannot be used
    bool m_direct3D = false; // the renderer flag: nothing sets it
    bool m_xmlIsland = false;
    HWND m_window = nullptr;
    RECT m_position{};
    bool m_pageComplete = false;
    bool m_backColorGiven = false;
    ComPtr<IHTMLWindow2> m_pageWindow;
    ComPtr<IHTMLDocument2> m_pageDocument;

    ComPtr<IOleClientSite> m_clientSite;
    ComPtr<IOleInPlaceSite> m_inPlaceSite;
    ComPtr<IAdviseSink> m_viewSink;
    bool m_inPlaceActive = false;
    SIZEL m_extent{2540, 2540}; // HIMETRIC: one inch square until the page gives _cx and _cy
    DWORD m_safetyEnabled = 0;
};
