#include "geometry/images/Noise.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "geometry/model/QemLimits.h"

namespace {

constexpr int PERM_SIZE = 4096;
constexpr int TABLE_SIZE = 267;
// Lattice coordinates repeat after this many cells (the permutation is indexed modulo 4096).
constexpr double PERIOD = 4096.0;

struct NoiseTables {
    std::uint16_t perm[PERM_SIZE];
    float values[TABLE_SIZE];

    NoiseTables()
    {
        // The classic 15-bit linear congruential generator, seeded with 0, private to this module.
        std::uint32_t state = 0;
        auto next = [&state] {
            state = state * 214013u + 2531011u;
            return int((state >> 16) & 0x7fffu);
        };
        for (int i = 0; i < PERM_SIZE; ++i)
            perm[i] = std::uint16_t(i);
        for (int i = PERM_SIZE - 1; i >= 0; --i)
            std::swap(perm[i], perm[next() % PERM_SIZE]);
        for (float& v : values)
            v = float(next()) / 16383.5f - 1.0f;
    }
};

const NoiseTables& tables()
{
    static const NoiseTables t;
    return t;
}

// The lattice cell and the fraction along one axis. Non-finite coordinates count as 0; large ones
// are wrapped by the lattice period, which leaves the cell index modulo 4096 and the fraction as
// they were, so no value ever reaches an integer conversion out of range.
struct Axis {
    int cell;
    double frac;
    double weight; // (3 - 2f) f^2
};

Axis axis(float coordinate)
{
    double x = double(coordinate) + 10000.0;
    if (!std::isfinite(x))
        x = 0.0;
    if (x < 0.0 || x >= PERIOD) {
        x = std::fmod(x, PERIOD);
        if (x < 0.0)
            x += PERIOD;
    }
    Axis a;
    a.cell = std::min(int(x), PERM_SIZE - 1);
    a.frac = x - a.cell;
    a.weight = (3.0 - 2.0 * a.frac) * a.frac * a.frac;
    return a;
}

// The weighted sum over the cell's eight corners of value x 0.5 + gradient . (f - d), each corner's
// entry read at its table index plus `offset`.
double lattice(const Axis& x, const Axis& y, const Axis& z, int offset)
{
    const NoiseTables& t = tables();
    double sum = 0.0;
    for (int dz = 0; dz < 2; ++dz)
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) {
                const int i = t.perm[t.perm[t.perm[(x.cell + dx) & 4095] ^ ((y.cell + dy) & 4095)] ^ ((z.cell + dz) & 4095)];
                const float* e = t.values + (i & 255) + offset;
                const double w = (dx ? x.weight : 1.0 - x.weight) * (dy ? y.weight : 1.0 - y.weight) *
                                 (dz ? z.weight : 1.0 - z.weight);
                sum += w * (e[0] * 0.5 + e[1] * (x.frac - dx) + e[2] * (y.frac - dy) + e[3] * (z.frac - dz));
            }
    return sum;
}

} // namespace

void noise_init()
{
    tables();
}

float noise_value(const Point& p)
{
    const double s = lattice(axis(p.x), axis(p.y), axis(p.z), 0);
    if (s < -0.5)
        return -1.0f;
    if (s > 0.5)
        return 1.0f;
    return float(2.0 * s);
}

Point noise_vector(const Point& p)
{
    const Axis x = axis(p.x), y = axis(p.y), z = axis(p.z);
    return Point(float(lattice(x, y, z, 0)), float(lattice(x, y, z, 4)), float(lattice(x, y, z, 8)));
}

float noise_turbulence(const Point& p, int octaves)
{
    octaves = std::min(octaves, int(QEM_MAX_OCTAVES));
    double sum = 0.0, f = 1.0;
    for (int i = 0; i < octaves; ++i) {
        sum += noise_value(Point(float(p.x * f), float(p.y * f), float(p.z * f))) / f;
        f *= 2.0;
    }
    return float(sum);
}

int noise_permutation(int i)
{
    return i >= 0 && i < PERM_SIZE ? tables().perm[i] : 0;
}

float noise_table(int i)
{
    return i >= 0 && i < TABLE_SIZE ? tables().values[i] : 0.0f;
}
