/*
 * Implements the BSTR allocation calls over malloc, keeping the byte length in a four-byte prefix
 * just before the returned pointer, and converts BSTRs to and from Windows-1252 and UTF-8. Every
 * allocation goes through SysAllocStringLen. SysFreeString and the length calls step back over
 * that prefix, so they accept only pointers it returned, or null.
 */
#include "platform/com/Bstr.h"

#include "platform/text/Utf8.h"
#include "platform/text/CodePage1252.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kPrefix = sizeof(std::uint32_t);

std::uint32_t* prefix_of(BSTR text)
{
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<char*>(text) - kPrefix);
}

// The Windows-1252 byte of a UTF-16 unit, or '?' when the code page has none.
char ansi_of(char16_t c)
{
    // Below 0x80, and from 0xA0 to 0xFF, the code page matches Unicode, so the unit is its own
    // byte; only 0x80 to 0x9F needs the table search.
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    for (unsigned b = 0x80; b <= 0x9F; ++b)
        if (cp1252_to_unicode((unsigned char)b) == c)
            return char(b);
    return '?';
}

} // namespace

BSTR SysAllocStringLen(LPCOLESTR text, UINT length)
{
    // The cap keeps length times two within the 32-bit prefix.
    if (length > kBstrMaxLength)
        return nullptr;
    std::size_t bytes = std::size_t(length) * sizeof(OLECHAR);
    // For length 5, the 10 text bytes plus the 4-byte prefix and 2 for the terminator make a
    // 16-byte block.
    void* block = std::malloc(kPrefix + bytes + sizeof(OLECHAR));
    if (!block)
        return nullptr;
    *static_cast<std::uint32_t*>(block) = std::uint32_t(bytes);
    BSTR out = reinterpret_cast<BSTR>(static_cast<char*>(block) + kPrefix);
    if (text)
        std::memcpy(out, text, bytes);
    else
        std::memset(out, 0, bytes);
    out[length] = 0;
    return out;
}

BSTR SysAllocString(LPCOLESTR text)
{
    if (!text)
        return nullptr;
    std::size_t n = 0;
    while (text[n])
        ++n;
    if (n > kBstrMaxLength)
        return nullptr;
    return SysAllocStringLen(text, UINT(n));
}

void SysFreeString(BSTR text)
{
    if (text)
        std::free(prefix_of(text));
}

UINT SysStringByteLen(BSTR text)
{
    return text ? *prefix_of(text) : 0;
}

UINT SysStringLen(BSTR text)
{
    return SysStringByteLen(text) / sizeof(OLECHAR);
}

BSTR bstr_from_ansi(std::string_view text)
{
    if (text.size() > kBstrMaxLength)
        return nullptr;
    BSTR out = SysAllocStringLen(nullptr, UINT(text.size()));
    if (!out)
        return nullptr;
    for (std::size_t i = 0; i < text.size(); ++i)
        out[i] = OLECHAR(cp1252_to_unicode((unsigned char)text[i]));
    return out;
}

std::string bstr_to_ansi(BSTR text)
{
    std::string out;
    UINT n = SysStringLen(text);
    out.reserve(n);
    for (UINT i = 0; i < n; ++i)
        out.push_back(ansi_of(text[i]));
    return out;
}

std::string bstr_to_utf8(BSTR text)
{
    if (!text)
        return std::string();
    return utf8_from_utf16(std::u16string_view(text, SysStringLen(text)));
}

BSTR bstr_from_utf8(std::string_view text)
{
    std::u16string wide = utf16_from_utf8(text);
    if (wide.size() > kBstrMaxLength)
        return nullptr;
    return SysAllocStringLen(wide.data(), UINT(wide.size()));
}

std::u16string bstr_view(BSTR text)
{
    // A null text reads as an empty string, since SysStringLen of null is 0.
    return std::u16string(text ? text : u"", SysStringLen(text));
}
