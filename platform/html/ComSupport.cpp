/*
 * Text conversion at the page's COM boundary, with BSTRs read and written as UTF-8 page text.
 */
#include "platform/html/ComSupport.h"

#include <cstdio>

std::string html_from_bstr(BSTR text)
{
    return bstr_to_utf8(text);
}

HRESULT html_to_bstr(const std::string& text, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = bstr_from_utf8(text);
    return *out ? S_OK : E_OUTOFMEMORY;
}

std::string html_variant_text(const VARIANT& value)
{
    char buffer[64];
    switch (value.vt) {
    case VT_BSTR: return html_from_bstr(value.bstrVal);
    case VT_I4: return std::to_string(value.lVal);
    // %g keeps six significant digits, so 1234567 gives "1.23457e+06"; booleans are lowercase,
    // unlike VariantChangeType's "True".
    case VT_R4: std::snprintf(buffer, sizeof buffer, "%g", double(value.fltVal)); return buffer;
    case VT_R8: std::snprintf(buffer, sizeof buffer, "%g", value.dblVal); return buffer;
    case VT_BOOL: return value.boolVal ? "true" : "false";
    default: return {};
    }
}
