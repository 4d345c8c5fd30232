#pragma once

// Degrees to radians with the single-precision factors pi and 1/180.
inline float deg_to_rad(float x)
{
    return x * 3.1415927f * 0.0055555557f;
}
