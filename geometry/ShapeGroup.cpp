#include "geometry/ShapeGroup.h"

#include <algorithm>
#include <cmath>

void ShapeGroup::Grow(float x, float y, float z)
{
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        return;
    const float p[3] = {x, y, z};
    if (IsEmpty()) {
        for (int k = 0; k < 3; ++k)
            min[k] = max[k] = p[k];
        return;
    }
    for (int k = 0; k < 3; ++k) {
        min[k] = std::min(min[k], p[k]);
        max[k] = std::max(max[k], p[k]);
    }
}
