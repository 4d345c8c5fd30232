#include "platform/html/HtmlPageObjects.h"

#include "platform/com/Bstr.h"
#include "platform/html/PageDocument.h"
#include "platform/html/PageWindow.h"

namespace {

// IDispatch of the page objects: the control calls them through their own interfaces; page
// scripts reach the page objects in the script engine, never through these.
template <class Base>
class CPageObjectBase : public Base {
public:
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override
    {
        return DISP_E_MEMBERNOTFOUND;
    }

protected:
    virtual ~CPageObjectBase() = default;

    HRESULT Answer(REFIID iid, const IID& own, void** object)
    {
        if (!object)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == own) {
            *object = static_cast<Base*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    ULONG m_refs = 1;
};

std::string language_of(const VARIANT* language)
{
    if (language && language->vt == VT_BSTR)
        return bstr_to_ansi(language->bstrVal);
    return {};
}

class CWindowObject final : public CPageObjectBase<IHTMLWindow2> {
public:
    explicit CWindowObject(CPageWindow& window) : m_window(window) {}

    HRESULT QueryInterface(REFIID iid, void** object) override { return Answer(iid, IID_IHTMLWindow2, object); }

    HRESULT execScript(BSTR code, BSTR language, VARIANT* result) override
    {
        if (result)
            VariantInit(result);
        return m_window.ExecScript(bstr_to_ansi(code), bstr_to_ansi(language)) ? S_OK : E_FAIL;
    }
    HRESULT setTimeout(BSTR code, LONG ms, VARIANT* language, LONG* id) override
    {
        return Timer(false, code, ms, language, id);
    }
    HRESULT setInterval(BSTR code, LONG ms, VARIANT* language, LONG* id) override
    {
        return Timer(true, code, ms, language, id);
    }
    HRESULT clearTimeout(LONG id) override
    {
        m_window.ClearTimeout(id);
        return S_OK;
    }
    HRESULT clearInterval(LONG id) override
    {
        m_window.ClearInterval(id);
        return S_OK;
    }
    HRESULT put_status(BSTR text) override
    {
        m_window.SetStatus(bstr_to_ansi(text));
        return S_OK;
    }
    HRESULT get_status(BSTR* text) override
    {
        if (!text)
            return E_POINTER;
        *text = bstr_from_ansi(m_window.GetStatus());
        return *text ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT get_document(IHTMLDocument2** document) override
    {
        if (!document)
            return E_POINTER;
        *document = html_document_object(m_window.GetDocument()).Detach();
        return S_OK;
    }

private:
    HRESULT Timer(bool repeat, BSTR code, LONG ms, VARIANT* language, LONG* id)
    {
        if (id)
            *id = 0;
        std::string text = bstr_to_ansi(code);
        std::string lang = language_of(language);
        std::int32_t started =
            repeat ? m_window.SetInterval(text, ms, lang) : m_window.SetTimeout(text, ms, lang);
        if (id)
            *id = started;
        return started != 0 ? S_OK : E_FAIL;
    }

    CPageWindow& m_window;
};

class CDocumentObject final : public CPageObjectBase<IHTMLDocument2> {
public:
    explicit CDocumentObject(CPageDocument& document) : m_document(document) {}

    HRESULT QueryInterface(REFIID iid, void** object) override { return Answer(iid, IID_IHTMLDocument2, object); }

    HRESULT get_readyState(BSTR* state) override
    {
        if (!state)
            return E_POINTER;
        *state = bstr_from_ansi(m_document.GetReadyState());
        return *state ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT get_bgColor(VARIANT* color) override
    {
        if (!color)
            return E_POINTER;
        VariantInit(color);
        color->bstrVal = bstr_from_ansi(m_document.GetBgColor());
        if (!color->bstrVal)
            return E_OUTOFMEMORY;
        color->vt = VT_BSTR;
        return S_OK;
    }
    HRESULT get_parentWindow(IHTMLWindow2** window) override
    {
        if (!window)
            return E_POINTER;
        *window = html_window_object(m_document.GetParentWindow()).Detach();
        return S_OK;
    }

private:
    CPageDocument& m_document;
};

} // namespace

ComPtr<IHTMLDocument2> html_document_object(CPageDocument& document)
{
    return ComPtr<IHTMLDocument2>::Adopt(new CDocumentObject(document));
}

ComPtr<IHTMLWindow2> html_window_object(CPageWindow& window)
{
    return ComPtr<IHTMLWindow2>::Adopt(new CWindowObject(window));
}
