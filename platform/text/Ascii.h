#pragma once

#include <string_view>

// ASCII character rules for names and escapes that protocols define in ASCII (GUID texts, URL
// escapes, HTML names and parameter names), the same whatever locale the process runs in.

// The value of a hex digit of either case; -1 for any other character.
constexpr int ascii_hex_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

constexpr char ascii_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Equal when ASCII letters are compared without their case; other bytes compare exactly.
constexpr bool ascii_equal_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i]))
            return false;
    return true;
}
