#include "math/Point.h"

#include <cmath>

#include "math/NumberText.h"

float Point::Length() const
{
    return std::sqrt(x * x + y * y + z * z);
}

Point Point::Unit() const
{
    double len = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
    return len == 0.0 ? *this : *this / len;
}

void Point::Normalize()
{
    // A zero vector has no direction; leave it as it is rather than filling it with NaN.
    float len = Length();
    if (len == 0.0f)
        return;
    float inv = 1.0f / len;
    x *= inv;
    y *= inv;
    z *= inv;
}

float Point::Distance(const Point& o) const
{
    float dx = o.x - x, dy = o.y - y, dz = o.z - z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

std::string Point::ToString() const
{
    return text_format_f3(x, y, z);
}
