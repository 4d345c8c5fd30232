/*
 * Compares C strings without regard to case, folding only A to Z.
 */
#include "core/math/AsciiText.h"

namespace {

char ascii_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

} // namespace

bool ascii_equal_nocase_n(const char* a, const char* b, std::size_t n)
{
    // A null string never matches, not even another null.
    if (!a || !b)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i]))
            return false;
        if (a[i] == '\0')
            return true;
    }
    // n = 0, or n characters that all match, count as equal: ("Abc", "aBd", 2) is true.
    return true;
}

bool ascii_equal_nocase(const char* a, const char* b)
{
    if (!a || !b)
        return false;
    for (;; ++a, ++b) {
        if (ascii_lower(*a) != ascii_lower(*b))
            return false;
        if (*a == '\0')
            return true;
    }
}
