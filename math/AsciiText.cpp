/*
 * ASCII case-blind equality that treats null as unequal to everything.
 */
#include "math/AsciiText.h"

#include "platform/text/Ascii.h"

bool ascii_equal_nocase(const char* a, const char* b)
{
    return a && b && ascii_equal_ignoring_case(a, b);
}
