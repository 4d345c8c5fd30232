/*
 * Implements the VARIANT helpers for the nine known type tags. VariantChangeType is the core: a
 * same-type request becomes VariantCopy, numeric targets go through to_double, and text targets go
 * through to_text. The converted value is built in a local VARIANT, and dest is cleared and
 * overwritten only after the conversion succeeds. So any failure leaves dest as it was, and dest
 * may be src. VariantClear and VariantCopy both use known_type to refuse foreign tags before they
 * touch the union.
 */
#include "platform/com/Variant.h"

#include "platform/com/Bstr.h"
#include "platform/com/Dispatch.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

// The type tags this layer understands, the same nine as the VT_ enum; it is the gate for
// VariantClear, VariantCopy and VariantChangeType.
bool known_type(VARTYPE vt)
{
    switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_BOOL:
    case VT_UNKNOWN:
        return true;
    default:
        return false;
    }
}

// The number a text holds as a whole; blanks around it are allowed.
bool parse_number(BSTR text, double& out)
{
    std::string s = bstr_to_ansi(text);
    // Only spaces and tabs count as blanks, so an empty or all-blank text holds no number.
    std::size_t b = s.find_first_not_of(" \t");
    std::size_t e = s.find_last_not_of(" \t");
    if (b == std::string::npos)
        return false;
    const char* first = s.data() + b;
    const char* last = s.data() + e + 1;
    // std::from_chars accepts a leading minus but not a plus, so a plus is stepped over: "  +7 "
    // trims to "+7", then "7" parses to 7.
    if (*first == '+')
        ++first;
    auto [p, ec] = std::from_chars(first, last, out);
    // The parse must reach the trimmed end, so "12abc" fails with p left at 'a'; infinities and
    // NaNs that from_chars reads are refused by isfinite.
    return ec == std::errc() && p == last && std::isfinite(out);
}

// The value as a double, for the numeric targets.
HRESULT to_double(const VARIANT* src, double& out)
{
    switch (src->vt) {
    case VT_EMPTY:
        out = 0;
        return S_OK;
    case VT_I4:
        out = src->lVal;
        return S_OK;
    case VT_R4:
        out = src->fltVal;
        return S_OK;
    case VT_R8:
        out = src->dblVal;
        return S_OK;
    case VT_BOOL:
        // True becomes -1, matching VARIANT_TRUE, so a boolean converted to I4 gives -1.
        out = src->boolVal ? -1 : 0;
        return S_OK;
    case VT_BSTR:
        return parse_number(src->bstrVal, out) ? S_OK : DISP_E_TYPEMISMATCH;
    // VT_NULL and the interface types have no numeric value.
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

std::string format_double(double d, bool single)
{
    char buf[64];
    // A single is printed in the shortest form that reads back as the same float: 0.1f widened to
    // double is 0.10000000149011612, but formatted as float it gives "0.1".
    auto r = single ? std::to_chars(buf, buf + sizeof buf, float(d)) : std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

HRESULT to_text(const VARIANT* src, std::string& out)
{
    // There is no VT_BSTR case because VariantChangeType copies same-type values before calling
    // this, so the source is never text here.
    switch (src->vt) {
    case VT_EMPTY:
        out.clear();
        return S_OK;
    case VT_I4:
        out = std::to_string(src->lVal);
        return S_OK;
    case VT_R4:
        out = format_double(src->fltVal, true);
        return S_OK;
    case VT_R8:
        out = format_double(src->dblVal, false);
        return S_OK;
    case VT_BOOL:
        // Booleans are written "True" and "False"; VT_NULL and interface values fall to the
        // mismatch below.
        out = src->boolVal ? "True" : "False";
        return S_OK;
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

} // namespace

void VariantInit(VARIANT* v)
{
    if (!v)
        return;
    v->vt = VT_EMPTY;
    v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
    // The union is zeroed through dblVal, so no earlier number is left behind.
    v->dblVal = 0;
}

HRESULT VariantClear(VARIANT* v)
{
    if (!v)
        return E_INVALIDARG;
    switch (v->vt) {
    case VT_BSTR:
        SysFreeString(v->bstrVal);
        break;
    case VT_UNKNOWN:
        if (v->punkVal)
            v->punkVal->Release();
        break;
    case VT_DISPATCH:
        if (v->pdispVal)
            v->pdispVal->Release();
        break;
    // Tags that own nothing pass; an unknown tag is refused before VariantInit, so v keeps its
    // value.
    default:
        if (!known_type(v->vt))
            return DISP_E_BADVARTYPE;
        break;
    }
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANT* dest, const VARIANT* src)
{
    if (!dest || !src)
        return E_INVALIDARG;
    if (!known_type(src->vt))
        return DISP_E_BADVARTYPE;
    if (dest == src)
        return S_OK;
    // The copy takes its own string or reference before dest is touched, so a failed allocation
    // answers E_OUTOFMEMORY with dest unchanged.
    VARIANT copy = *src;
    if (src->vt == VT_BSTR && src->bstrVal) {
        copy.bstrVal = SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal));
        if (!copy.bstrVal)
            return E_OUTOFMEMORY;
    } else if (src->vt == VT_UNKNOWN && src->punkVal) {
        src->punkVal->AddRef();
    } else if (src->vt == VT_DISPATCH && src->pdispVal) {
        src->pdispVal->AddRef();
    }
    HRESULT hr = VariantClear(dest);
    if (FAILED(hr)) {
        // If dest cannot be cleared (an unknown tag), the copy's string or reference is released
        // again and dest keeps its value.
        VariantClear(&copy);
        return hr;
    }
    *dest = copy;
    return S_OK;
}

HRESULT VariantChangeType(VARIANT* dest, const VARIANT* src, USHORT, VARTYPE vt)
{
    if (!dest || !src)
        return E_INVALIDARG;
    if (!known_type(src->vt) || !known_type(vt))
        return DISP_E_BADVARTYPE;
    // The flags argument is ignored; equal tags need only a copy.
    if (src->vt == vt)
        return VariantCopy(dest, src);

    VARIANT out;
    VariantInit(&out);
    out.vt = vt;
    switch (vt) {
    case VT_EMPTY:
        break;
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_BOOL: {
        double d = 0;
        if (HRESULT hr = to_double(src, d); FAILED(hr))
            return hr;
        if (vt == VT_I4) {
            // Ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2.
            double r = std::nearbyint(d); // the default rounding mode: half to even
            // Written as a negated range test, so a NaN from an R4 or R8 source fails both
            // comparisons and is reported as DISP_E_OVERFLOW; 2147483647.6 rounds to 2147483648
            // and overflows too.
            if (!(r >= double(std::numeric_limits<LONG>::min()) && r <= double(std::numeric_limits<LONG>::max())))
                return DISP_E_OVERFLOW;
            out.lVal = LONG(r);
        } else if (vt == VT_R4) {
            // Only magnitude beyond the largest float overflows, an infinite R8 source included;
            // values too small for a float are not refused.
            if (std::fabs(d) > double(std::numeric_limits<float>::max()))
                return DISP_E_OVERFLOW;
            out.fltVal = float(d);
        } else if (vt == VT_R8) {
            out.dblVal = d;
        } else {
            // Any non-zero value, including -1 and NaN, becomes VARIANT_TRUE.
            out.boolVal = d != 0 ? VARIANT_TRUE : VARIANT_FALSE;
        }
        break;
    }
    case VT_BSTR: {
        std::string text;
        if (HRESULT hr = to_text(src, text); FAILED(hr))
            return hr;
        out.bstrVal = bstr_from_ansi(text);
        if (!out.bstrVal)
            return E_OUTOFMEMORY;
        break;
    }
    // VT_NULL, VT_DISPATCH and VT_UNKNOWN targets pass known_type but have no conversion.
    default:
        return DISP_E_TYPEMISMATCH;
    }
    // src, which may be dest, has been fully read into out by now, so a text source is parsed
    // before its BSTR is freed here.
    if (HRESULT hr = VariantClear(dest); FAILED(hr)) {
        VariantClear(&out);
        return hr;
    }
    *dest = out;
    return S_OK;
}
