/*
 * Turns a procedural texture's settings into colours. A point may be warped toward a noise vector,
 * is reduced by its kind to a scalar in [0, 1], reshaped by Schlick bias and gain and mapped
 * through the colour ramp; kind 12 returns a scaled noise vector instead, and kinds 7 and 15 do
 * one ramp lookup per channel. proctex_evaluate does one point; proctex_render samples a u, v grid
 * at z = 0 into RGBA bytes, computing the factors and the ramp's interval index once per image.
 */
#include "geometry/images/ProceduralTexture.h"

#include <algorithm>
#include <cmath>

#include "geometry/images/Noise.h"
#include "geometry/model/QemLimits.h"

namespace {

constexpr double WARP_THRESHOLD = 0.00001;

struct BiasGain {
    double b1, b2, g1, g2;
};

// Bias and gain away from 0 and 1, where the rational curves degenerate.
double usable(float v)
{
    // 0.3 stays 0.3 and 0 becomes 0.001; NaN becomes 0.5, for which the factors make the curve the
    // identity.
    return std::isfinite(v) ? std::clamp(double(v), 0.001, 0.999) : 0.5;
}

// Schlick: bias(t) = t / ((1/b - 2)(1 - t) + 1); gain(t) uses a = (1/g - 2)(1 - 2t) as
// t / (a + 1) below 0.5 and (a - t) / (a - 1) above.
BiasGain factors_of(const ProceduralTexture& t)
{
    // Stored in the form evaluate uses, bias(t) = t / (t b1 + b2) and a = t g1 + g2. For bias
    // 0.25, kb = 2, so b1 = -2 and b2 = 3, and t = 0.5 gives 0.5 / 2 = 0.25, the bias itself.
    const double kb = 1.0 / usable(t.bias) - 2.0;
    const double kg = 1.0 / usable(t.gain) - 2.0;
    return {-kb, kb + 1.0, -2.0 * kg, kg};
}

double clamp_unit(double t)
{
    return std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.0;
}

double frac(double v)
{
    return v - std::floor(v);
}

double wave(double v)
{
    return (std::sin(v) + 1.0) / 2.0;
}

int octave_count(float octaves)
{
    // Truncates after clamping: 3.7 gives 3 octaves, while a negative value or NaN gives none.
    return std::isfinite(octaves) ? int(std::clamp(octaves, 0.0f, QEM_MAX_OCTAVES)) : 0;
}

// The scalar kinds: t in [0, 1] before bias and gain. `warped` is p', the noise-warped point.
double scalar_kind(const ProceduralTexture& tex, const Point& p, const Point& warped)
{
    const double F = tex.frequency, A = tex.amount;
    switch (tex.kind) {
    case 1:
        return wave(F * (std::sqrt(double(p.x) * p.x + double(p.y) * p.y) +
                         A * noise_turbulence(p, octave_count(tex.octaves))));
    case 2:
        return wave(F * ((1.0 - A) * p.y + A * noise_turbulence(p, octave_count(tex.octaves))));
    case 3: {
        const double s = F * 0.1;
        const double sum = std::floor(warped.x * s + 0.0001) + std::floor(warped.y * s + 0.0001) +
                           std::floor(warped.z * s + 0.0001);
        // Parity through fmod: the sum may be far beyond any integer type.
        return std::fabs(std::fmod(sum, 2.0)) == 1.0 ? 1.0 : 0.0;
    }
    case 8:
        return frac(std::sqrt(double(warped.x) * warped.x + double(warped.y) * warped.y + double(warped.z) * warped.z) * F * 0.1);
    case 9:
        return wave(std::sqrt(double(warped.x) * warped.x + double(warped.y) * warped.y + double(warped.z) * warped.z) * F);
    case 17:
    case 18: {
        // For frequency 10, w = 0.9, so the result is 1 when the fractional part of the coordinate
        // on any axis passes 0.9.
        const double w = 1.0 - F * 0.01;
        double q[3] = {warped.x + 0.0001, warped.y + 0.0001, warped.z + 0.0001};
        if (tex.kind == 18 && frac(q[1] * 0.5) > 0.5) {
            q[0] += 0.5;
            q[2] += 0.5;
        }
        return frac(q[0]) > w || frac(q[1]) > w || frac(q[2]) > w ? 1.0 : 0.0;
    }
    default:
        // proctex_render passes z = 0, so for these kinds every pixel there starts from t = 0.5.
        return wave(p.z);
    }
}

bool warps(int kind)
{
    return kind == 3 || kind == 7 || kind == 8 || kind == 9 || kind == 15 || kind == 17 || kind == 18;
}

// The keys a lookup may read: the count, unless the arrays hold fewer.
int usable_keys(const ColorRamp* ramp)
{
    if (!ramp)
        return 0;
    // A negative count counts as 0, and the shortest array caps the count, with colours counted in
    // triples.
    const int keys = std::max(0, ramp->keyCount);
    return std::min<int>(keys, int(std::min({ramp->positions.size(), ramp->colors.size() / 3, ramp->seconds.size(),
                                              ramp->modes.size()})));
}

// The ramp's colour and second value at x; the pair of keys holding x' is found through the
// intervals when given (an image's lookups), else by walking the keys in order. `steps`, when
// given, adds up the positions the lookup compared x' with.
void ramp_lookup(const ColorRamp* ramp, const CRampIntervals* intervals, float x, float* colour, float* second,
                 std::int64_t* steps = nullptr)
{
    // Keeps the sign: 1.0 stays 1.0, 1.5 becomes about 0.49999, and a negative x stays negative.
    // fmod of an infinity is NaN, hence the reset.
    float xr = std::fmod(x, 1.00001f);
    if (!std::isfinite(xr))
        xr = 0.0f;
    const int keys = usable_keys(ramp);
    float unused;
    float& out2 = second ? *second : unused;
    if (keys == 0) {
        colour[0] = colour[1] = colour[2] = xr;
        out2 = xr;
        return;
    }
    const float* pos = ramp->positions.data();
    auto take = [&](int k) {
        std::copy_n(&ramp->colors[3 * std::size_t(k)], 3, colour);
        out2 = ramp->seconds[std::size_t(k)];
    };
    // Both ends are settled before the search, so the search only runs strictly between the first
    // and last positions.
    if (xr >= pos[keys - 1]) {
        take(keys - 1);
        return;
    }
    if (xr < pos[0]) {
        take(0);
        return;
    }
    // pos[0] <= x' < pos[keys - 1], so some i has pos[i] <= x' < pos[i + 1], sorted or not, and
    // that interval is not empty; only positions that are not numbers can leave none.
    int i = -1;
    std::int64_t compared = 0;
    if (intervals) {
        i = intervals->Find(xr, compared);
    } else {
        for (int k = 0; k + 1 < keys && i < 0; ++k, ++compared)
            if (pos[k] <= xr && xr < pos[k + 1])
                i = k;
    }
    if (steps)
        *steps += compared;
    if (i < 0) {
        take(keys - 1);
        return;
    }
    if (ramp->modes[std::size_t(i)] == 2) {
        take(i);
        return;
    }
    // Because pos[i] <= x' < pos[i + 1], the divisor is positive and f lies in [0, 1). Keys at 0
    // and 0.5 with x' = 0.125 give f = 0.25, a quarter of the way to colour i + 1.
    const float f = (xr - pos[i]) / (pos[i + 1] - pos[i]);
    const float* a = &ramp->colors[3 * std::size_t(i)];
    const float* b = &ramp->colors[3 * std::size_t(i) + 3];
    for (int k = 0; k < 3; ++k)
        colour[k] = a[k] + f * (b[k] - a[k]);
    out2 = ramp->seconds[std::size_t(i)] + f * (ramp->seconds[std::size_t(i) + 1] - ramp->seconds[std::size_t(i)]);
}

void evaluate(const ProceduralTexture& tex, const BiasGain& bg, const CRampIntervals* intervals, float x, float y,
              float z, float* colour, std::int64_t* steps = nullptr)
{
    const Point p(x, y, z);
    Point warped = p;
    // Blends the point toward the noise vector by amount: 1 replaces it, and amounts at or below
    // the threshold leave it as it is.
    if (warps(tex.kind) && tex.amount > WARP_THRESHOLD) {
        const Point n = noise_vector(p);
        const float a = tex.amount;
        warped = Point(n.x * a + p.x * (1.0f - a), n.y * a + p.y * (1.0f - a), n.z * a + p.z * (1.0f - a));
    }
    const ColorRamp* ramp = tex.ramp.get();
    // Skips the ramp entirely; these channels are not clamped here, and to_byte clamps them when
    // rendering.
    if (tex.kind == 12) {
        if (tex.amount > WARP_THRESHOLD) {
            const Point n = noise_vector(p);
            const double s = double(tex.frequency) * 0.1 * tex.amount;
            colour[0] = float(n.x * s);
            colour[1] = float(n.y * s);
            colour[2] = float(n.z * s);
        } else {
            colour[0] = colour[1] = colour[2] = 0.0f;
        }
        return;
    }
    // Each channel looks up one warped coordinate and keeps only its own channel of the result:
    // red from x, green from y, blue from z.
    if (tex.kind == 7 || tex.kind == 15) {
        const float c[3] = {warped.x, warped.y, warped.z};
        for (int k = 0; k < 3; ++k) {
            double v;
            if (tex.kind == 7) {
                const double q = double(c[k]) * tex.frequency * 0.1;
                v = q - std::floor(q + 0.0001);
            } else {
                v = wave(double(c[k]) * tex.frequency);
            }
            float rgb[3];
            ramp_lookup(ramp, intervals, float(v), rgb, nullptr, steps);
            colour[k] = rgb[k];
        }
        return;
    }
    double t = clamp_unit(scalar_kind(tex, p, warped));
    // At exactly 0.5 the curve is the identity, so the division is skipped.
    if (tex.bias != 0.5f)
        t = t / (t * bg.b1 + bg.b2);
    if (tex.gain != 0.5f) {
        const double g = t * bg.g1 + bg.g2;
        // With gain 0.25 (g1 = -4, g2 = 2), t = 0.25 gives a = 1 and 0.125, and t = 0.75 gives a =
        // -1 and 0.875.
        t = t <= 0.5 ? t / (g + 1.0) : (g - t) / (g - 1.0);
    }
    ramp_lookup(ramp, intervals, float(t), colour, nullptr, steps);
}

unsigned char to_byte(float c)
{
    const float v = std::isfinite(c) ? std::clamp(c, 0.0f, 1.0f) : 0.0f;
    // Rounds to nearest: 0.5 gives 128 and 1 gives 255; NaN and infinities give 0.
    return (unsigned char)(int(v * 255.0f + 0.5f));
}

} // namespace

void proctex_set_factors(ProceduralTexture* texture)
{
    const BiasGain bg = factors_of(*texture);
    texture->factors[0] = float(bg.b1);
    texture->factors[1] = float(bg.b2);
    texture->factors[2] = float(bg.g1);
    texture->factors[3] = float(bg.g2);
}

void proctex_ramp_lookup(const ColorRamp* ramp, float x, float* colour, float* second)
{
    ramp_lookup(ramp, nullptr, x, colour, second);
}

void proctex_evaluate(float x, float y, float z, const ProceduralTexture* texture, float* colour)
{
    if (!texture) {
        colour[0] = colour[1] = colour[2] = 0.0f;
        return;
    }
    evaluate(*texture, factors_of(*texture), nullptr, x, y, z, colour);
}

void proctex_render(const ProceduralTexture* texture, unsigned char* pixels, int width, int height,
                    float uLow, float uHigh, float vLow, float vHigh, std::int64_t* lookupSteps)
{
    if (!texture || !pixels || width <= 0 || height <= 0)
        return;
    noise_init();
    const BiasGain bg = factors_of(*texture);
    const int keys = usable_keys(texture->ramp.get());
    const CRampIntervals intervals(keys > 0 ? texture->ramp->positions.data() : nullptr, keys);
    // Samples include both ends: width 3 over u from 0 to 1 gives du = 0.5 and u = 0, 0.5, 1,
    // while width 1 samples only uLow.
    const float du = width > 1 ? (uHigh - uLow) / float(width - 1) : 0.0f;
    const float dv = height > 1 ? (vHigh - vLow) / float(height - 1) : 0.0f;
    // Pixels are written row by row at 4 bytes each, so the buffer must hold width x height x 4
    // bytes.
    unsigned char* out = pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float c[3];
            evaluate(*texture, bg, &intervals, uLow + float(x) * du, vLow + float(y) * dv, 0.0f, c, lookupSteps);
            out[0] = to_byte(c[0]);
            out[1] = to_byte(c[1]);
            out[2] = to_byte(c[2]);
            out[3] = 255;
            out += 4;
        }
}
