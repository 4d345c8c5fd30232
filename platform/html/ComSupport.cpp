#include "platform/html/ComSupport.h"

#include <cstdio>

#include "platform/text/Utf8.h"

std::string html_from_bstr(BSTR text)
{
    if (!text)
        return std::string();
    return utf8_from_utf16(std::u16string_view(text, SysStringLen(text)));
}

HRESULT html_to_bstr(const std::string& text, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    std::u16string wide = utf16_from_utf8(text);
    if (wide.size() > kBstrMaxLength)
        return E_OUTOFMEMORY;
    *out = SysAllocStringLen(wide.data(), UINT(wide.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

std::string html_variant_text(const VARIANT& value)
{
    char buffer[64];
    switch (value.vt) {
    case VT_BSTR: return html_from_bstr(value.bstrVal);
    case VT_I4: return std::to_string(value.lVal);
    case VT_R4: std::snprintf(buffer, sizeof buffer, "%g", double(value.fltVal)); return buffer;
    case VT_R8: std::snprintf(buffer, sizeof buffer, "%g", value.dblVal); return buffer;
    case VT_BOOL: return value.boolVal ? "true" : "false";
    default: return {};
    }
}
