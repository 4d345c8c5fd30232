#include "geometry/images/ColorRamp.h"

void ColorRamp::Reserve(int n)
{
    if (n < capacity)
        return;
    capacity = n;
    colors.resize(std::size_t(n) * 3, 0.0f);
    positions.resize(std::size_t(n), 0.0f);
    seconds.resize(std::size_t(n), 0.0f);
    modes.resize(std::size_t(n), 0);
}
