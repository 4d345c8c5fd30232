/*
 * Writes the box as six numbers, the minimum corner first, each followed by a blank.
 */
#include "math/BoundingBox.h"

#include "math/NumberText.h"

std::string BoundingBox::ToString() const
{
    std::string s;
    const float v[6] = {min.x, min.y, min.z, max.x, max.y, max.z};
    for (float f : v) {
        text_append_f(s, f);
        s += ' ';
    }
    return s;
}
