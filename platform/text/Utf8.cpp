/*
 * Converts text between UTF-8 and UTF-16 in both directions, with helpers that encode one scalar
 * value into either form and classify a UTF-8 lead byte. utf8_from_utf16 joins a high surrogate
 * followed by a low one into one code point and turns any other surrogate into U+FFFD.
 * utf16_from_utf8 decodes one sequence at a time and checks its continuation bytes, shortest form,
 * range and surrogates. On any failure it emits one U+FFFD and resumes at the next byte, so
 * neither function reports an error.
 */
#include "platform/text/Utf8.h"

#include <cstdint>

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

bool is_surrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

void append_utf8(std::string& out, char32_t c)
{
    // Takes values up to U+10FFFF and picks the byte count from the value; for example U+20AC
    // becomes 0xE2 0x82 0xAC.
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

void append_utf16(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out += char16_t(c);
    } else {
        // The remaining 20 bits are split into a high 10 and a low 10; for example U+1F600 leaves
        // 0xF600 and becomes 0xD83D 0xDE00.
        c -= 0x10000;
        out += char16_t(0xD800 + (c >> 10));
        out += char16_t(0xDC00 + (c & 0x3FF));
    }
}

// The sequence's length announced by its first byte, 0 for a byte that cannot begin one.
std::size_t sequence_length(std::uint8_t lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 0;
}

} // namespace

std::string utf8_from_utf16(std::u16string_view text)
{
    std::string out;
    // Each UTF-16 unit yields at least one byte, so the input length is a lower bound for the
    // output.
    out.reserve(text.size());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        char32_t c = text[i];
        if (c < 0x80) {
            out += char(c); // the common case: names, numbers
            continue;
        }
        if (c <= 0xDBFF && c >= 0xD800 && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // This is the inverse of the split: (0xD83D-0xD800)<<10 + (0xDE00-0xDC00) + 0x10000
            // gives 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
            ++i;
        } else if (is_surrogate(c)) {
            c = REPLACEMENT;
        }
        append_utf8(out, c);
    }
    return out;
}

std::u16string utf16_from_utf8(std::string_view text)
{
    // Holds the smallest value that needs len bytes; a smaller one in that length is overlong, so
    // C0 80 decodes to 0 and is rejected.
    static constexpr char32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    std::u16string out;
    out.reserve(text.size());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        auto lead = std::uint8_t(text[i]);
        if (lead < 0x80) {
            out += char16_t(lead);
            ++i;
            continue;
        }
        std::size_t len = sequence_length(lead);
        // A lead byte of length 0, such as a stray continuation byte, fails here, and so does a
        // sequence cut off by the end.
        bool ok = len > 1 && i + len <= n;
        // Keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three and 0x07 for
        // four.
        char32_t c = lead & (0xFF >> (len + 1));
        for (std::size_t k = 1; ok && k < len; ++k) {
            auto next = std::uint8_t(text[i + k]);
            ok = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        if (ok && c >= minimum[len] && c <= 0x10FFFF && !is_surrogate(c)) {
            append_utf16(out, c);
            i += len;
        } else {
            // Advancing only one byte re-examines what follows, so E2 82 41 gives U+FFFD, U+FFFD
            // and then 'A'.
            out += char16_t(REPLACEMENT);
            ++i;
        }
    }
    return out;
}
