/*
 * Grows a group's bounding box from single points or batches. An empty box starts at the first
 * finite point, and any point with a non-finite coordinate is skipped.
 */
#include "geometry/model/ShapeGroup.h"

#include <algorithm>
#include <cmath>

void ShapeGroup::Grow(float x, float y, float z)
{
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        return;
    const float p[3] = {x, y, z};
    // An empty box is replaced rather than merged, since its defaults 1 and 0 are not real points.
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

void ShapeGroup::GrowPoints(const float* xyz, std::int64_t n)
{
    // Works in locals seeded with the box or with infinities and writes back only when a finite
    // point was seen. A batch of only bad points leaves an empty box empty.
    float lo[3], hi[3];
    bool any = !IsEmpty();
    for (int k = 0; k < 3; ++k) {
        lo[k] = any ? min[k] : INFINITY;
        hi[k] = any ? max[k] : -INFINITY;
    }
    for (std::int64_t i = 0; i < n; ++i) {
        const float* p = xyz + 3 * i;
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
            continue;
        for (int k = 0; k < 3; ++k) {
            lo[k] = p[k] < lo[k] ? p[k] : lo[k];
            hi[k] = p[k] > hi[k] ? p[k] : hi[k];
        }
        any = true;
    }
    if (!any)
        return;
    for (int k = 0; k < 3; ++k) {
        min[k] = lo[k];
        max[k] = hi[k];
    }
}
