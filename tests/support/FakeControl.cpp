/*
 * Implements a COM control class and its class factory as an exported module, so page-container
 * tests can load a real in-process control. The container creates the control through
 * `DllGetClassObject`, gives it a client site, loads its URL and COLOR parameters from a property
 * bag and activates it with `DoVerb`. Activation finds the HTML document and window through the
 * site; from then on `Log` writes each event, along with any parameter lines held back until then,
 * as console.log calls run in the page. Scripting calls go through a table-driven IDispatch. A
 * module-wide object count answers `DllCanUnloadNow`, and `g_record` keeps deactivation and
 * release lines that `FakeControlRecord` returns after the page is gone.
 */
#include "support/FakeControl.h"

#include <atomic>
#include <string>

#include "platform/com/Bstr.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/OleObject.h"
#include "platform/com/PropertyBag.h"
#include "platform/com/TypeLibrary.h"
#include "platform/html/HtmlInterfaces.h"
#include "platform/html/UrlDownload.h"

namespace {

// Raised by each control's constructor and lowered by its destructor; `DllCanUnloadNow` answers
// S_OK only at zero.
std::atomic<long> g_objects{0};
// What happened to the controls of this module, one word a line; kept after the page went (a test
// holds the module open) and read through FakeControlRecord.
std::string g_record;

constexpr ParamDesc kBstrIn[] = {{"", VT_BSTR, false}};
constexpr ParamDesc kBstrOut[] = {{"pVal", VT_BSTR, true}};
constexpr ParamDesc kEcho[] = {{"text", VT_BSTR, false}, {"result", VT_BSTR, true}};
// The property's get and put share DISPID 1; `Invoke` tells the entries apart by their position in
// this table.
constexpr FuncDesc kFuncs[] = {
    {1, "COLOR", FuncKind::PropertyGet, "property COLOR", kBstrOut},
    {1, "COLOR", FuncKind::PropertyPut, "property COLOR", kBstrIn},
    {2, "Echo", FuncKind::Method, "method Echo", kEcho},
    {3, "Ready", FuncKind::Method, "method Ready", kBstrOut},
};
// The scripting interface has its own GUID, separate from the class ID.
constexpr InterfaceDesc kInterface = {*guid_from_string("{6B0C9A21-4F3E-4C7D-8A15-2E9D3B7C5F11}"), "IFake", "IFake",
                                      kFuncs};

class FakeControl final : public IOleObject, public IOleInPlaceObject, public IPersistPropertyBag, public IDispatch {
public:
    FakeControl() { ++g_objects; }
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // IUnknown resolves through IOleObject each time, so identity comparisons between
        // interface pointers of one control stay consistent.
        if (iid == IID_IUnknown || iid == IID_IOleObject)
            *object = static_cast<IOleObject*>(this);
        else if (iid == IID_IOleWindow || iid == IID_IOleInPlaceObject)
            *object = static_cast<IOleInPlaceObject*>(this);
        else if (iid == IID_IPersist || iid == IID_IPersistPropertyBag)
            *object = static_cast<IPersistPropertyBag*>(this);
        else if (iid == IID_IDispatch)
            *object = static_cast<IDispatch*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        // The destructor is private, so reaching zero here is the only way a control is destroyed.
        ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

    // IOleObject
    HRESULT SetClientSite(IOleClientSite* site) override
    {
        m_site = ComPtr<IOleClientSite>(site);
        return S_OK;
    }
    HRESULT GetClientSite(IOleClientSite** site) override
    {
        if (!site)
            return E_POINTER;
        *site = ComPtr<IOleClientSite>(m_site).Detach();
        return S_OK;
    }
    HRESULT SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
    HRESULT Close(DWORD) override { return S_OK; }
    // Fails unless the site's container is an HTML document, which is where the window used by
    // `Log` comes from. Without a window, `Log` writes nothing and parameter lines stay queued.
    HRESULT DoVerb(LONG, const MSG*, IOleClientSite*, LONG, HWND, LPCRECT) override
    {
        ComPtr<IOleContainer> container;
        if (!m_site || FAILED(m_site->GetContainer(container.Put())))
            return E_FAIL;
        m_document = container.As<IHTMLDocument2>(IID_IHTMLDocument2);
        if (!m_document)
            return E_FAIL;
        m_document->get_parentWindow(m_window.Put());
        VARIANT color;
        VariantInit(&color);
        m_document->get_bgColor(&color);
        // A bgColor that is not a string is logged as a null BSTR converted to text.
        Log("active readyState=" + ReadyState() + " bgColor=" + bstr_to_ansi(color.vt == VT_BSTR ? color.bstrVal : nullptr));
        VariantClear(&color);
        if (!m_url.empty()) {
            char path[260];
            // The control itself is passed as the caller. Success needs both a good HRESULT and a
            // nonempty cache path.
            HRESULT hr = URLDownloadToCacheFileA(static_cast<IOleObject*>(this), m_url.c_str(), path, sizeof path, 0,
                                                 nullptr);
            Log("download " + m_url + (SUCCEEDED(hr) && path[0] ? " ok" : " failed"));
        }
        return S_OK;
    }
    HRESULT GetUserClassID(CLSID* clsid) override { return GetClassID(clsid); }
    HRESULT SetExtent(DWORD, SIZEL*) override { return S_OK; }
    HRESULT GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
    HRESULT GetMiscStatus(DWORD, DWORD* status) override
    {
        if (!status)
            return E_POINTER;
        *status = OLEMISC_SETCLIENTSITEFIRST;
        return S_OK;
    }
    // IOleWindow, IOleInPlaceObject
    HRESULT GetWindow(HWND* window) override
    {
        // The control has no window of its own, so the pointer is cleared and the call fails.
        if (window)
            *window = nullptr;
        return E_FAIL;
    }
    HRESULT ContextSensitiveHelp(BOOL) override { return S_OK; }
    HRESULT InPlaceDeactivate() override
    {
        // Written to the module record as well as the page, so a test can still see it after the
        // page is gone.
        g_record += "deactivated\n";
        Log("deactivated");
        return S_OK;
    }
    HRESULT UIDeactivate() override { return S_OK; }
    HRESULT SetObjectRects(LPCRECT, LPCRECT) override { return S_OK; }
    HRESULT ReactivateAndUndo() override { return E_NOTIMPL; }
    // IPersistPropertyBag
    HRESULT GetClassID(CLSID* clsid) override
    {
        if (!clsid)
            return E_POINTER;
        *clsid = CLSID_FakeControl;
        return S_OK;
    }
    HRESULT InitNew() override { return S_OK; }
    HRESULT Load(IPropertyBag* bag, IErrorLog*) override
    {
        // Only URL and COLOR are read. A name the bag cannot supply is skipped and leaves its
        // field as it was.
        for (const char* name : {"URL", "COLOR"}) {
            VARIANT v;
            VariantInit(&v);
            // Setting the type before the read asks the bag for a string.
            v.vt = VT_BSTR;
            BstrPtr wide = make_bstr(name);
            if (SUCCEEDED(bag->Read(wide.get(), &v, nullptr))) {
                std::string value = bstr_to_ansi(v.bstrVal);
                // Queued rather than logged, because no window exists until `DoVerb`; the first
                // `Log` call sends these lines first.
                m_paramLog += std::string("param ") + name + "=" + value + "\n";
                (std::string(name) == "URL" ? m_url : m_color) = value;
            }
            VariantClear(&v);
        }
        return S_OK;
    }
    HRESULT Save(IPropertyBag*, BOOL, BOOL) override { return E_NOTIMPL; }
    // IDispatch
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        if (count)
            *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        return typelib_ids_of_names(kInterface, names, count, ids);
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT* argErr) override
    {
        // The cases follow the entries of kFuncs: 0 reads COLOR, 1 writes it, 2 echoes its
        // argument with "echo:" in front, and 3 answers the page's readyState.
        return typelib_invoke(kInterface, id, flags, params, result, argErr, [&](std::size_t index, DispatchCall& call) {
            switch (index) {
            case 0: call.Result().bstrVal = bstr_from_ansi(m_color); break;
            case 1: m_color = bstr_to_ansi(call.Bstr(0)); break;
            case 2: call.Result().bstrVal = bstr_from_ansi("echo:" + bstr_to_ansi(call.Bstr(0))); break;
            case 3: call.Result().bstrVal = bstr_from_ansi(ReadyState()); break;
            default: return DISP_E_MEMBERNOTFOUND;
            }
            return S_OK;
        });
    }

private:
    ~FakeControl()
    {
        --g_objects;
        // Runs only from `Release`, so "released" marks the moment the last reference went.
        g_record += "released\n";
    }
    std::string ReadyState()
    {
        BSTR state = nullptr;
        // Answers "unknown" before activation or when the document refuses.
        if (!m_document || FAILED(m_document->get_readyState(&state)))
            return "unknown";
        // Taking ownership frees the BSTR once it has been copied to text.
        BstrPtr owned(state);
        return bstr_to_ansi(owned.get());
    }
    void Log(const std::string& line)
    {
        if (!m_window)
            return;
        // Parameter lines end in newlines and the new line does not, so the last piece ends the
        // loop. For example, "param URL=a\n" plus "active" gives two console.log calls.
        std::string lines = m_paramLog + line;
        m_paramLog.clear();
        std::size_t start = 0;
        while (start < lines.size()) {
            std::size_t end = lines.find('\n', start);
            std::string one = lines.substr(start, end == std::string::npos ? std::string::npos : end - start);
            std::string code = "console.log('fake: ";
            // Quotes and backslashes are escaped so the text stays inside the single-quoted script
            // string: it'b becomes it\'b.
            for (char c : one)
                code += c == '\'' || c == '\\' ? std::string("\\") + c : std::string(1, c);
            code += "');";
            BstrPtr wide = make_bstr(code);
            ScopedVariant ignored;
            m_window->execScript(wide.get(), nullptr, ignored.get());
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }

    ULONG m_refs = 0;
    ComPtr<IOleClientSite> m_site;
    ComPtr<IHTMLDocument2> m_document;
    ComPtr<IHTMLWindow2> m_window;
    std::string m_url;
    std::string m_color;
    std::string m_paramLog;
};

class FakeFactory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (iid != IID_IUnknown && iid != IID_IClassFactory)
            return E_NOINTERFACE;
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    // The factory is one static object, so it keeps no count, and its reference calls return fixed
    // numbers.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        // The count goes to 1 here, rises to 2 if the interface is found, and drops back with
        // `Release`. If `QueryInterface` fails, that `Release` brings it to 0 and deletes the new
        // control.
        auto* control = new FakeControl();
        control->AddRef();
        HRESULT hr = control->QueryInterface(iid, object);
        control->Release();
        return hr;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};

FakeFactory g_factory;

} // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Only the one class is served; any other class ID gets nothing.
    if (!(clsid == CLSID_FakeControl))
        return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(iid, object);
}

extern "C" __attribute__((visibility("default"))) HRESULT DllCanUnloadNow()
{
    return g_objects == 0 ? S_OK : S_FALSE;
}

#ifdef VT_FAKE_CONTROL_STAMP
// The build the module claims to be of, as the control exports its own.
extern "C" __attribute__((visibility("default"))) const char VantriBuildStamp[] = VT_FAKE_CONTROL_STAMP;
#endif

extern "C" __attribute__((visibility("default"))) const char* FakeControlRecord()
{
    // The pointer is only valid until the next append to the record.
    return g_record.c_str();
}
