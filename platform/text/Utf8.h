#pragma once

#include <string>
#include <string_view>

// UTF-8 <-> UTF-16, the one conversion between the player's and the page's texts (UTF-8) and the
// UTF-16 texts of Xerces-C and of COM. Neither direction fails: what is not well-formed becomes
// U+FFFD, so a hostile text converts to something harmless rather than to an error.

// A lone or reversed surrogate becomes U+FFFD.
std::string utf8_from_utf16(std::u16string_view text);
// Every byte that does not begin a well-formed, shortest-form sequence of a Unicode scalar value
// becomes one U+FFFD (overlong forms, encoded surrogates and values past U+10FFFF included).
// A zero byte is kept as a zero character.
std::u16string utf16_from_utf8(std::string_view text);
