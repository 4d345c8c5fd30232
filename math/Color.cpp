/*
 * Formats red, green and blue through text_format_f3, leaving out alpha.
 */
#include "math/Color.h"

#include "math/NumberText.h"

std::string Color::ToString() const
{
    return text_format_f3(red, green, blue);
}
