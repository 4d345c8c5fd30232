/*
 * Answers a control's property reads from the name/value pairs it was made with. Create hands the
 * new object out with its count of one reference. QueryInterface and the reference count keep it
 * alive. Read finds the first pair whose name matches and converts its text to the VARIANT type
 * the caller preset. Write refuses.
 */
#include "browser/ParamBag.h"

#include "platform/html/ComSupport.h"
#include "platform/text/Ascii.h"

namespace {

// Any character at or above 0x80 becomes '?', so such a name can match only a param name with '?'
// at that place.
std::string name_text(LPCOLESTR name)
{
    std::string out;
    for (const OLECHAR* p = name; p && *p; ++p)
        out += *p < 0x80 ? char(*p) : '?';
    return out;
}

} // namespace

ComPtr<IPropertyBag> CParamBag::Create(std::vector<std::pair<std::string, std::string>> params)
{
    return ComPtr<IPropertyBag>::Adopt(new CParamBag(std::move(params)));
}

HRESULT CParamBag::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IPropertyBag)
        return E_NOINTERFACE;
    *object = static_cast<IPropertyBag*>(this);
    AddRef();
    return S_OK;
}

ULONG CParamBag::Release()
{
    ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CParamBag::Read(LPCOLESTR name, VARIANT* value, IErrorLog*)
{
    if (!name || !value)
        return E_POINTER;
    std::string wanted = name_text(name);
    for (const auto& [n, v] : m_params) {
        if (!ascii_equal_ignoring_case(n, wanted))
            continue;
        // The caller's preset vt picks the result. VT_EMPTY or VT_BSTR takes the text itself,
        // which value then owns. Any other type is converted from the text, and the text is freed.
        VARTYPE type = value->vt;
        VARIANT text;
        VariantInit(&text);
        text.vt = VT_BSTR;
        HRESULT hr = html_to_bstr(v, &text.bstrVal);
        if (FAILED(hr))
            return hr;
        if (type == VT_EMPTY || type == VT_BSTR) {
            VariantClear(value);
            *value = text;
            return S_OK;
        }
        hr = VariantChangeType(value, &text, 0, type);
        VariantClear(&text);
        return hr;
    }
    return E_INVALIDARG;
}

HRESULT CParamBag::Write(LPCOLESTR, VARIANT*)
{
    return E_NOTIMPL; // the page is never saved
}
