#include "platform/html/ComSupport.h"

#include <cstdio>

namespace {

void append_utf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

} // namespace

std::string html_from_bstr(BSTR text)
{
    std::string out;
    if (!text)
        return out;
    UINT n = SysStringLen(text);
    for (UINT i = 0; i < n; ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        append_utf8(out, c);
    }
    return out;
}

HRESULT html_to_bstr(const std::string& text, BSTR* out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    std::u16string wide;
    wide.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        auto b = static_cast<unsigned char>(text[i]);
        char32_t c = 0xFFFD;
        std::size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
        if (len == 1) {
            c = b;
        } else if (len > 1 && i + len <= text.size()) {
            char32_t v = b & (0xFF >> (len + 1));
            bool ok = true;
            for (std::size_t k = 1; k < len; ++k) {
                auto cb = static_cast<unsigned char>(text[i + k]);
                ok = ok && (cb & 0xC0) == 0x80;
                v = (v << 6) | (cb & 0x3F);
            }
            if (ok && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF))
                c = v;
            else
                len = 1;
        } else {
            len = 1;
        }
        if (c < 0x10000) {
            wide += char16_t(c);
        } else {
            c -= 0x10000;
            wide += char16_t(0xD800 + (c >> 10));
            wide += char16_t(0xDC00 + (c & 0x3FF));
        }
        i += len;
    }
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
