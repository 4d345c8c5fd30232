#pragma once

// What the page's COM objects share: reference counting, the IDispatch members that only name
// themselves, and text conversion at the COM boundary.

#include <atomic>
#include <string>

#include "platform/com/Bstr.h"
#include "platform/com/Dispatch.h"

// AddRef and Release of an object created with one reference that the creator adopts.
#define HTML_COM_REFCOUNT                                                                          \
public:                                                                                            \
    ULONG AddRef() override { return ++m_refs; }                                                   \
    ULONG Release() override                                                                       \
    {                                                                                              \
        ULONG left = --m_refs;                                                                     \
        if (left == 0)                                                                             \
            delete this;                                                                           \
        return left;                                                                               \
    }                                                                                              \
                                                                                                   \
private:                                                                                           \
    std::atomic<ULONG> m_refs{1};                                                                  \
                                                                                                   \
public:

// The page objects are called through their interfaces' members, never by name, except an
// element's "XMLDocument" (its own GetIDsOfNames and Invoke).
#define HTML_DISPATCH_UNNAMED                                                                      \
    HRESULT GetTypeInfoCount(UINT* count) override                                                 \
    {                                                                                              \
        if (!count)                                                                                \
            return E_POINTER;                                                                      \
        *count = 0;                                                                                \
        return S_OK;                                                                               \
    }                                                                                              \
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override                                     \
    {                                                                                              \
        if (info)                                                                                  \
            *info = nullptr;                                                                       \
        return E_NOTIMPL;                                                                          \
    }                                                                                              \
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; } \
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override  \
    {                                                                                              \
        return DISP_E_MEMBERNOTFOUND;                                                              \
    }

// Page texts are UTF-8; COM texts are BSTRs. The boundary converts through UTF-16 exactly
// (`bstr_to_utf8` and `bstr_from_utf8`, under the page layer's names).
std::string html_from_bstr(BSTR text);
// A new BSTR in *out (set to null first); E_POINTER for a null out, E_OUTOFMEMORY.
HRESULT html_to_bstr(const std::string& text, BSTR* out);
// The text of a VARIANT: a BSTR as it is, numbers and booleans written out, empty otherwise.
std::string html_variant_text(const VARIANT& value);

// Hands *out a reference to the interface (or null) and answers S_OK, or S_FALSE when null.
template <class T>
HRESULT html_hand_out(ComPtr<T> object, T** out)
{
    if (!out)
        return E_POINTER;
    *out = object.Detach();
    return *out ? S_OK : S_FALSE;
}
