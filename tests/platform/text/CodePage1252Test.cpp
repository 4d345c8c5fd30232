/*
 * Checks the byte-to-code-point table: some bytes from 0x80 to 0x9F map to other code points,
 * while others, such as 0x81, and bytes from 0xA0 up keep their own value.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "platform/text/CodePage1252.h"

TEST(CodePage1252, MapsBytesToUnicode)
{
    const std::pair<unsigned char, std::uint32_t> cases[] = {
        {'A', 'A'}, {0x80, 0x20AC}, {0x8A, 0x0160}, {0x99, 0x2122}, {0x9F, 0x0178},
        {0x81, 0x81}, {0xA0, 0xA0}, {0xC9, 0xC9}, {0xFF, 0xFF}};
    for (auto [byte, code] : cases)
        EXPECT_EQ(cp1252_to_unicode(byte), code) << int(byte);
}
