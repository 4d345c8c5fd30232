#include "math/Random.h"

#include <cstdint>

namespace {

// The classic linear congruential generator of the C runtimes with a 15-bit rand().
std::uint32_t& state()
{
    static std::uint32_t s = 1;
    return s;
}

} // namespace

int random_next()
{
    std::uint32_t& s = state();
    s = s * 214013u + 2531011u;
    return int((s >> 16) & 0x7fffu);
}

void random_seed(unsigned seed)
{
    state() = seed;
}

float rand_unit()
{
    return float(random_next()) * (1.0f / 32767.0f);
}

float rand_signed()
{
    return 2.0f * rand_unit() - 1.0f;
}
