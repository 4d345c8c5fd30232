/*
 * Builds the COM faces of the page: window, document, element and child-collection objects that
 * wrap CPageWindow, CPageDocument and CPageElement by raw pointer. Each object copies a PageRef,
 * whose weak life token lets a member answer E_PAGE_GONE once the page has closed instead of
 * calling into it. Objects are created on demand with one reference that the caller adopts, so
 * each request for a window, document or element yields a new wrapper, not a shared one. An
 * element that is an XML island also answers "XMLDocument" through IDispatchEx, handing out its
 * DOM document tied to the same window token.
 */
#include <memory>

#include "platform/html/ComSupport.h"
#include "platform/html/HtmlPageObjects.h"
#include "platform/html/PageDocument.h"
#include "platform/html/PageWindow.h"
#include "platform/html/XmlDomObjects.h"
#include "platform/html/XmlIsland.h"

namespace {

// The id of the one dynamic member; GetIDsOfNames, GetDispID and InvokeEx agree on it.
constexpr DISPID kDispidXmlDocument = 1;
const std::u16string kXmlDocumentName = u"XMLDocument";

// What every page object holds: the page window, checked for life before each call.
class PageRef {
public:
    // The token is taken once, at construction; copies of a PageRef share it, so all objects of
    // one page see it close together.
    explicit PageRef(CPageWindow& window) : m_window(&window), m_life(window.GetLifeToken()) {}
    // Window() and the element pointers held beside a PageRef are to be used only while this is
    // true, so the members below check it before calling into the page.
    bool Alive() const { return !m_life.expired(); }
    CPageWindow& Window() const { return *m_window; }

private:
    CPageWindow* m_window;
    // Observes the page's lifetime without extending it.
    std::weak_ptr<const void> m_life;
};

// Declared ahead because the collection hands out element objects before ElementObject is defined.
ComPtr<IHTMLElement> element_object(const PageRef& page, CPageElement& element);

class ElementCollection final : public IHTMLElementCollection {
    HTML_COM_REFCOUNT
public:
    // m_parent has no token of its own; the page's life check stands for it.
    ElementCollection(PageRef page, CPageElement& parent) : m_page(page), m_parent(&parent) {}
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IHTMLElementCollection) {
            *object = static_cast<IHTMLElementCollection*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    HTML_DISPATCH_UNNAMED
    HRESULT get_length(LONG* length) override
    {
        if (!length)
            return E_POINTER;
        *length = 0;
        // Past this check the count is read from the parent on each call, so elements inserted
        // after the collection was made are counted.
        if (!m_page.Alive())
            return E_PAGE_GONE;
        *length = LONG(m_parent->GetChildCount());
        return S_OK;
    }
    HRESULT item(VARIANT, VARIANT index, IDispatch** element) override
    {
        if (!element)
            return E_POINTER;
        *element = nullptr;
        if (!m_page.Alive())
            return E_PAGE_GONE;
        ScopedVariant i;
        // The index goes through VariantChangeType, so a VT_I4 2, a VT_R8 2.5 (rounded half to
        // even to 2) or the text " 2 " each pick the third child; a text that is no number answers
        // E_INVALIDARG.
        if (FAILED(VariantChangeType(i.get(), &index, 0, VT_I4)))
            return E_INVALIDARG;
        // With three children, an index of 3 or -1 answers S_FALSE and leaves *element null.
        if (i->lVal < 0 || std::size_t(i->lVal) >= m_parent->GetChildCount())
            return S_FALSE;
        // A fresh wrapper is made for the child, and its one reference passes straight to the
        // caller.
        ComPtr<IHTMLElement> e = element_object(m_page, *m_parent->GetChild(std::size_t(i->lVal)));
        *element = e.Detach();
        return S_OK;
    }

private:
    ~ElementCollection() = default;
    PageRef m_page;
    CPageElement* m_parent;
};

class ElementObject final : public IHTMLElement, public IDispatchEx {
    HTML_COM_REFCOUNT
public:
    ElementObject(PageRef page, CPageElement& element) : m_page(page), m_element(&element) {}
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // IUnknown and IDispatch resolve to the IHTMLElement face; both faces share one reference
        // count.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IHTMLElement)
            *object = static_cast<IHTMLElement*>(this);
        else if (iid == IID_IDispatchEx)
            *object = static_cast<IDispatchEx*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    HRESULT GetTypeInfoCount(UINT* count) override
    {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override
    {
        if (info)
            *info = nullptr;
        return E_NOTIMPL;
    }
    // Only names[0] can resolve, and only as the exact, case-sensitive "XMLDocument" on an island;
    // every other slot stays DISPID_UNKNOWN. When parameter names follow it, ids[0] is still 1 but
    // the call answers DISP_E_UNKNOWNNAME. A zero count is reported as E_POINTER.
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        if (!names || !ids || count == 0)
            return E_POINTER;
        for (UINT i = 0; i < count; ++i)
            ids[i] = DISPID_UNKNOWN;
        if (!names[0] || std::u16string(names[0]) != kXmlDocumentName || !m_element->AsIsland())
            return DISP_E_UNKNOWNNAME;
        ids[0] = kDispidXmlDocument;
        return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(DISPID id, REFIID, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                   UINT*) override
    {
        // The IID and argErr are dropped; InvokeEx does all the checking.
        return InvokeEx(id, lcid, flags, params, result, excep, nullptr);
    }
    HRESULT GetDispID(BSTR name, DWORD, DISPID* id) override
    {
        if (!id)
            return E_POINTER;
        *id = DISPID_UNKNOWN;
        // Case-sensitive whatever the flags say: the island's property has one spelling.
        if (!name || bstr_view(name) != kXmlDocumentName || !m_element->AsIsland())
            return DISP_E_UNKNOWNNAME;
        *id = kDispidXmlDocument;
        return S_OK;
    }
    HRESULT InvokeEx(DISPID id, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                     IServiceProvider*) override
    {
        if (!m_page.Alive())
            return E_PAGE_GONE;
        CXmlIsland* island = m_element->AsIsland();
        if (id != kDispidXmlDocument || !island)
            return DISP_E_MEMBERNOTFOUND;
        // Any flag set that includes the property-get bit is accepted, so a call flagged both as a
        // method and a get still works.
        if (!(flags & DISPATCH_PROPERTYGET))
            return DISP_E_MEMBERNOTFOUND;
        if (params && params->cArgs != 0)
            return DISP_E_BADPARAMCOUNT;
        if (!result)
            return E_POINTER;
        // result is initialised only after every check has passed; a failed call leaves it as the
        // caller gave it.
        VariantInit(result);
        // The DOM document gets the window's life token, so it stops working with the page just as
        // the other objects do.
        ComPtr<IXMLDOMDocument> doc = xml_document_object(island->GetXmlDocument(), m_page.Window().GetLifeToken());
        result->vt = VT_DISPATCH;
        result->pdispVal = doc.Detach();
        return S_OK;
    }
    HRESULT get_tagName(BSTR* tag) override { return Text(m_element->GetTagName(), tag); }
    HRESULT get_id(BSTR* id) override { return Text(m_element->GetAttributeText("id"), id); }
    HRESULT getAttribute(BSTR name, LONG, VARIANT* value) override
    {
        if (!value)
            return E_POINTER;
        // value is VT_EMPTY even when the page is gone.
        VariantInit(value);
        if (!m_page.Alive())
            return E_PAGE_GONE;
        std::string text;
        // An absent attribute answers VT_NULL with S_FALSE, while one that is present but empty
        // gives an empty VT_BSTR.
        if (!m_element->GetAttribute(html_from_bstr(name), text)) {
            value->vt = VT_NULL;
            return S_FALSE;
        }
        value->vt = VT_BSTR;
        return html_to_bstr(text, &value->bstrVal);
    }
    HRESULT setAttribute(BSTR name, VARIANT value, LONG) override
    {
        if (!m_page.Alive())
            return E_PAGE_GONE;
        std::string n = html_from_bstr(name);
        if (n.empty())
            return E_INVALIDARG;
        // html_variant_text gives empty text for types other than strings, numbers and booleans,
        // so such a value sets the attribute to ""; the VARIANT itself is not cleared here.
        m_element->SetAttribute(n, html_variant_text(value));
        return S_OK;
    }
    HRESULT get_children(IDispatch** children) override
    {
        if (!children)
            return E_POINTER;
        *children = nullptr;
        // Past this check a new collection is made whose one starting reference is the caller's;
        // it reads the element's children live.
        if (!m_page.Alive())
            return E_PAGE_GONE;
        *children = new ElementCollection(m_page, *m_element);
        return S_OK;
    }
    HRESULT get_parentElement(IHTMLElement** parent) override
    {
        if (!parent)
            return E_POINTER;
        *parent = nullptr;
        if (!m_page.Alive())
            return E_PAGE_GONE;
        // The root element has no parent, so it answers S_FALSE with a null pointer.
        if (!m_element->GetParent())
            return S_FALSE;
        return html_hand_out(element_object(m_page, *m_element->GetParent()), parent);
    }
    HRESULT insertAdjacentHTML(BSTR where, BSTR html) override
    {
        if (!m_page.Alive())
            return E_PAGE_GONE;
        // Whatever makes InsertAdjacentHtml return false, the caller sees E_INVALIDARG.
        return m_element->InsertAdjacentHtml(html_from_bstr(where), html_from_bstr(html)) ? S_OK : E_INVALIDARG;
    }

private:
    ~ElementObject() = default;
    // *out is nulled before the life check, so a closed page leaves the caller a null BSTR.
    HRESULT Text(const std::string& text, BSTR* out)
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!m_page.Alive())
            return E_PAGE_GONE;
        return html_to_bstr(text, out);
    }
    PageRef m_page;
    CPageElement* m_element;
};

ComPtr<IHTMLElement> element_object(const PageRef& page, CPageElement& element)
{
    // A new wrapper on each call: two fetches of one element give two COM objects.
    return ComPtr<IHTMLElement>::Adopt(new ElementObject(page, element));
}

class WindowObject final : public IHTMLWindow2 {
    HTML_COM_REFCOUNT
public:
    explicit WindowObject(PageRef page) : m_page(page) {}
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IHTMLWindow2) {
            *object = static_cast<IHTMLWindow2*>(this);
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    HTML_DISPATCH_UNNAMED
    HRESULT execScript(BSTR code, BSTR language, VARIANT* result) override
    {
        // result never gets more than VT_EMPTY; ExecScript reports only success or failure, not a
        // value.
        if (result)
            VariantInit(result);
        if (!m_page.Alive())
            return E_PAGE_GONE;
        std::string lang = html_from_bstr(language);
        if (!CPageWindow::IsScriptLanguage(lang)) {
            m_page.Window().ExecScript(html_from_bstr(code), lang); // logged as refused
            return E_INVALIDARG;
        }
        return m_page.Window().ExecScript(html_from_bstr(code), lang) ? S_OK : E_FAIL;
    }
    HRESULT setTimeout(BSTR expression, LONG msec, VARIANT* language, LONG* timerId) override
    {
        return Start(false, expression, msec, language, timerId);
    }
    HRESULT setInterval(BSTR expression, LONG msec, VARIANT* language, LONG* timerId) override
    {
        return Start(true, expression, msec, language, timerId);
    }
    HRESULT clearTimeout(LONG timerId) override
    {
        if (!m_page.Alive())
            return E_PAGE_GONE;
        // Once the page is alive this answers S_OK whatever the id, known or not.
        m_page.Window().ClearTimeout(timerId);
        return S_OK;
    }
    HRESULT clearInterval(LONG timerId) override
    {
        if (!m_page.Alive())
            return E_PAGE_GONE;
        m_page.Window().ClearInterval(timerId);
        return S_OK;
    }
    HRESULT put_status(BSTR text) override
    {
        if (!m_page.Alive())
            return E_PAGE_GONE;
        m_page.Window().SetStatus(html_from_bstr(text));
        return S_OK;
    }
    HRESULT get_status(BSTR* text) override
    {
        if (!text)
            return E_POINTER;
        *text = nullptr;
        if (!m_page.Alive())
            return E_PAGE_GONE;
        return html_to_bstr(m_page.Window().GetStatus(), text);
    }
    HRESULT get_document(IHTMLDocument2** document) override
    {
        if (!document)
            return E_POINTER;
        *document = nullptr;
        if (!m_page.Alive())
            return E_PAGE_GONE;
        return html_hand_out(html_document_object(m_page.Window()), document);
    }

private:
    ~WindowObject() = default;
    HRESULT Start(bool repeat, BSTR expression, LONG msec, VARIANT* language, LONG* timerId)
    {
        if (!timerId)
            return E_POINTER;
        *timerId = 0;
        if (!m_page.Alive())
            return E_PAGE_GONE;
        std::string lang;
        // A null language pointer, VT_EMPTY and VT_NULL all mean the page's default (empty text).
        // Only VT_BSTR names a language, and any other tag answers E_INVALIDARG with *timerId left
        // 0.
        if (language && language->vt == VT_BSTR)
            lang = html_from_bstr(language->bstrVal);
        else if (language && language->vt != VT_EMPTY && language->vt != VT_NULL)
            return E_INVALIDARG;
        std::string code = html_from_bstr(expression);
        std::int32_t id = repeat ? m_page.Window().SetInterval(code, msec, lang) : m_page.Window().SetTimeout(code, msec, lang);
        *timerId = id;
        // The page refuses a timer by returning id 0, which reaches the caller as E_INVALIDARG
        // with *timerId 0.
        return id != 0 ? S_OK : E_INVALIDARG;
    }
    PageRef m_page;
};

class DocumentObject final : public IHTMLDocument2, public IHTMLDocument3, public IOleContainer {
    HTML_COM_REFCOUNT
public:
    explicit DocumentObject(PageRef page) : m_page(page) {}
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // IUnknown and IDispatch answer with the IHTMLDocument2 face; the IOleContainer face lets
        // this object serve as a site's container.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IHTMLDocument2)
            *object = static_cast<IHTMLDocument2*>(this);
        else if (iid == IID_IHTMLDocument3)
            *object = static_cast<IHTMLDocument3*>(this);
        else if (iid == IID_IOleContainer)
            *object = static_cast<IOleContainer*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    HTML_DISPATCH_UNNAMED
    HRESULT get_readyState(BSTR* state) override
    {
        if (!state)
            return E_POINTER;
        *state = nullptr;
        if (!m_page.Alive())
            return E_PAGE_GONE;
        return html_to_bstr(Document().GetReadyState(), state);
    }
    HRESULT get_bgColor(VARIANT* color) override
    {
        if (!color)
            return E_POINTER;
        VariantInit(color);
        if (!m_page.Alive())
            return E_PAGE_GONE;
        color->vt = VT_BSTR;
        // The result is VT_BSTR even when the page has no colour; it then holds an empty string.
        return html_to_bstr(Document().GetBgColor(), &color->bstrVal);
    }
    HRESULT get_parentWindow(IHTMLWindow2** window) override
    {
        if (!window)
            return E_POINTER;
        *window = nullptr;
        if (!m_page.Alive())
            return E_PAGE_GONE;
        return html_hand_out(html_window_object(m_page.Window()), window);
    }
    HRESULT get_documentElement(IHTMLElement** root) override
    {
        if (!root)
            return E_POINTER;
        *root = nullptr;
        if (!m_page.Alive())
            return E_PAGE_GONE;
        return html_hand_out(element_object(m_page, Document().GetDocumentElement()), root);
    }
    HRESULT getElementById(BSTR id, IHTMLElement** element) override
    {
        if (!element)
            return E_POINTER;
        *element = nullptr;
        if (!m_page.Alive())
            return E_PAGE_GONE;
        CPageElement* found = Document().GetElementById(html_from_bstr(id));
        // When no element has the id, the answer is S_FALSE with *element left null.
        return found ? html_hand_out(element_object(m_page, *found), element) : S_FALSE;
    }
    // Locking holds nothing, so it always succeeds.
    HRESULT LockContainer(BOOL) override { return S_OK; }

private:
    ~DocumentObject() = default;
    // Looked up through the window on each call, so it is valid only after Alive().
    CPageDocument& Document() const { return m_page.Window().GetDocument(); }
    PageRef m_page;
};

} // namespace

ComPtr<IHTMLWindow2> html_window_object(CPageWindow& window)
{
    // The new object's starting reference is adopted rather than added to.
    return ComPtr<IHTMLWindow2>::Adopt(new WindowObject(PageRef(window)));
}

ComPtr<IHTMLDocument2> html_document_object(CPageWindow& window)
{
    return ComPtr<IHTMLDocument2>::Adopt(new DocumentObject(PageRef(window)));
}

ComPtr<IHTMLDocument2> html_document_object(CPageDocument& document)
{
    // The document object is built from the document's parent window, so both overloads give the
    // same kind of object for one page.
    return html_document_object(document.GetParentWindow());
}
