#pragma once

// BSTR: a length-prefixed UTF-16 string. The pointer addresses the first character; the byte
// length sits in the four bytes before it and a terminating zero follows the text, so a BSTR
// may hold embedded zeros and is also a terminated string. A null BSTR is the empty text.

#include "platform/com/ComTypes.h"

#include <memory>
#include <string>
#include <string_view>

// The longest BSTR handed out, in characters: a length that cannot be real is refused rather
// than allocated.
constexpr UINT kBstrMaxLength = 0x3FFFFFFFu;

BSTR SysAllocString(LPCOLESTR text);
// `length` characters from `text`; a null `text` gives that many zero characters.
BSTR SysAllocStringLen(LPCOLESTR text, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);

// Narrow texts go through Windows-1252, the code page the fonts already use (the ANSI code
// page of this system). Characters outside it become '?'. Only narrow "A" interfaces take them.
BSTR bstr_from_ansi(std::string_view text);
std::string bstr_to_ansi(BSTR text);
// UTF-8 texts (the page layer's, the scene DOM's) convert exactly through UTF-16. A null BSTR is
// the empty text; null back means out of memory or a text too long for a BSTR.
std::string bstr_to_utf8(BSTR text);
BSTR bstr_from_utf8(std::string_view text);
std::u16string bstr_view(BSTR text);

struct BstrFree {
    void operator()(OLECHAR* text) const { SysFreeString(text); }
};
// An owned BSTR.
using BstrPtr = std::unique_ptr<OLECHAR, BstrFree>;

inline BstrPtr make_bstr(std::string_view ansi) { return BstrPtr(bstr_from_ansi(ansi)); }
inline BstrPtr make_bstr_utf8(std::string_view text) { return BstrPtr(bstr_from_utf8(text)); }
