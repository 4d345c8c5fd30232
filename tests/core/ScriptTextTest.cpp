/*
 * Checks that script_escape_js makes text fit inside a quoted script string literal: quotes,
 * backslashes, line breaks and NUL are escaped, and other bytes pass through.
 */
#include <gtest/gtest.h>

#include "core/ScriptText.h"

TEST(ScriptText, EscapesForAStringLiteral)
{
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain text 1.5", "plain text 1.5"},
        {"it's", "it\\'s"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"C:\\dir\\a.xml", "C:\\\\dir\\\\a.xml"},
        {"a\nb\r\nc", "a\\nb\\r\\nc"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"sep\xe2\x80\xa8par\xe2\x80\xa9", "sep\\u2028par\\u2029"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {"');alert('x", "\\');alert(\\'x"},
    };
    // Each case maps one exact input to one exact output.
    for (const Case& c : cases)
        EXPECT_EQ(script_escape_js(c.in), c.out);
}
