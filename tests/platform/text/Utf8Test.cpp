/*
 * Tests conversion between UTF-8 and UTF-16 strings. Well-formed text must survive both directions
 * unchanged, malformed UTF-8 turns into U+FFFD replacements, and unpaired UTF-16 surrogates come
 * out as replacements in UTF-8. Cases are tables of a label, the UTF-8 bytes and the UTF-16 units,
 * and the label is streamed on failure.
 */
#include "platform/text/Utf8.h"

#include <gtest/gtest.h>

namespace {

// One table row; which member is the input depends on the test that reads it.
struct Utf8Case {
    const char* what;
    std::string utf8;
    std::u16string utf16;
};

// Well-formed texts of every sequence length, both ways.
const Utf8Case kRoundTrips[] = {
    {"ascii", "box 1.5", u"box 1.5"},
    {"two bytes", "\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
    {"three bytes", "\xE2\x82\xAC", u"\u20AC"},
    {"four bytes", "\xF0\x9F\x8E\xB2", u"\U0001F3B2"},
    {"last scalar", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
    {"zero kept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
};

// The zero-kept row builds both strings with explicit lengths, so an embedded NUL must pass
// through rather than end the text.
TEST(Utf8Test, WellFormedTextsRoundTrip)
{
    for (const auto& c : kRoundTrips) {
        EXPECT_EQ(utf16_from_utf8(c.utf8), c.utf16) << c.what;
        EXPECT_EQ(utf8_from_utf16(c.utf16), c.utf8) << c.what;
    }
}

// Each byte that cannot start or continue a valid sequence gets its own U+FFFD: a cut-off sequence
// of two bytes gives two, and overlong forms, encoded surrogates and values past U+10FFFF are
// rejected byte by byte; an ASCII byte after a bad lead is kept.
TEST(Utf8Test, MalformedUtf8BecomesOneReplacementPerByte)
{
    const Utf8Case cases[] = {
        {"stray continuation", "a\x80z", u"a\uFFFDz"},
        {"bad lead", "\xFF", u"\uFFFD"},
        {"truncated at the end", "x\xE2\x82", u"x\uFFFD\uFFFD"},
        {"broken by ascii", "\xE2" "A", u"\uFFFDA"},
        {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"overlong zero", "\xE0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"past the last scalar", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf16_from_utf8(c.utf8), c.utf16) << c.what;
}

// Only utf8_from_utf16 is tested here: a high surrogate with no low after it, a low with no high
// before it, and a low-then-high pair each give one three-byte replacement per unit, with
// neighbouring ASCII kept.
TEST(Utf8Test, LoneSurrogatesBecomeReplacements)
{
    const Utf8Case cases[] = {
        {"high at the end", "a\xEF\xBF\xBD", std::u16string(u"a") + char16_t(0xD83C)},
        {"low alone", "\xEF\xBF\xBDz", std::u16string(1, char16_t(0xDF32)) + u"z"},
        {"reversed pair", "\xEF\xBF\xBD\xEF\xBF\xBD", std::u16string{char16_t(0xDF32), char16_t(0xD83C)}},
        {"high before ascii", "\xEF\xBF\xBD" "b", std::u16string(1, char16_t(0xD83C)) + u"b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8_from_utf16(c.utf16), c.utf8) << c.what;
}

} // namespace
