#include "platform/text/Ascii.h"

#include <gtest/gtest.h>

namespace {

TEST(AsciiTest, HexDigitsOfEitherCase)
{
    static_assert(ascii_hex_value('0') == 0 && ascii_hex_value('9') == 9);
    static_assert(ascii_hex_value('a') == 10 && ascii_hex_value('F') == 15);
    for (char c : {'g', 'G', ' ', '/', ':', '@', '`', '\0', '\xB9'})
        EXPECT_EQ(ascii_hex_value(c), -1) << int(c);
}

TEST(AsciiTest, NamesCompareWithoutTheCaseOfAsciiLettersOnly)
{
    struct Case {
        std::string_view a, b;
        bool equal;
    } cases[] = {
        {"beforeBegin", "BEFOREBEGIN", true},
        {"xml", "XmL", true},
        {"", "", true},
        {"src", "srcs", false},
        {"a", "b", false},
        // Bytes outside ASCII are compared as they are, whatever the locale says of them.
        {"\xC9t\xC9", "\xE9t\xE9", false},
        {"\xC9", "\xC9", true},
        // '@' and '`' sit next to the letters: no case of each other.
        {"@", "`", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ascii_equal_ignoring_case(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

TEST(AsciiTest, CaseChangesTouchAsciiLettersOnly)
{
    // UTF-8 bytes and the neighbours of the letters stay as they are, whatever the locale says.
    EXPECT_EQ(ascii_upper("embed \xC3\xA9t\xC3\xA9 @`[{z"), "EMBED \xC3\xA9T\xC3\xA9 @`[{Z");
    EXPECT_EQ(ascii_lower("OBJECT \xC3\x89T\xC3\x89 @`[{A"), "object \xC3\x89t\xC3\x89 @`[{a");
    for (char c : {'a', 'Z', 'q'})
        EXPECT_TRUE(ascii_is_letter(c)) << c;
    for (char c : {'@', '[', '`', '{', '0', '_', '\xC9'})
        EXPECT_FALSE(ascii_is_letter(c)) << int(c);
    EXPECT_TRUE(ascii_is_digit('0') && ascii_is_digit('9'));
    EXPECT_FALSE(ascii_is_digit('/') || ascii_is_digit(':') || ascii_is_digit('\xB9'));
}

} // namespace
