#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <set>

#include "math/Random.h"
#include "geometry/images/Noise.h"
#include "geometry/images/ProceduralTexture.h"
#include "geometry/model/QEMReader.h"
#include "support/ModelFixtures.h"

namespace {

ProceduralTexture texture(int kind, float frequency = 10.0f, float amount = 0.0f)
{
    ProceduralTexture t;
    t.kind = kind;
    t.frequency = frequency;
    t.amount = amount;
    t.ramp = std::make_unique<ColorRamp>();
    return t;
}

void add_key(ColorRamp& ramp, float r, float g, float b, float position, int mode = 0)
{
    ramp.Reserve(ramp.keyCount + 1);
    const std::size_t k = std::size_t(ramp.keyCount);
    ramp.colors[3 * k] = r;
    ramp.colors[3 * k + 1] = g;
    ramp.colors[3 * k + 2] = b;
    ramp.positions[k] = position;
    ramp.seconds[k] = position * 10.0f;
    ramp.modes[k] = mode;
    ++ramp.keyCount;
}

std::vector<unsigned char> render(const ProceduralTexture& t, int side = 32)
{
    std::vector<unsigned char> px(std::size_t(side) * side * 4, 0);
    proctex_render(&t, px.data(), side, side, -1.5f, 2.5f, -0.5f, 3.0f);
    return px;
}

// Grey value of the scalar kinds (a ramp without keys gives (t, t, t)).
float grey(const ProceduralTexture& t, float x, float y, float z)
{
    float c[3];
    proctex_evaluate(x, y, z, &t, c);
    EXPECT_FLOAT_EQ(c[0], c[1]);
    EXPECT_FLOAT_EQ(c[1], c[2]);
    return c[0];
}

} // namespace

TEST(ProceduralTexture, SameImageEveryTimeAndTheSharedGeneratorIsLeftAlone)
{
    random_seed(77);
    const int expected = random_next();
    random_seed(77);
    noise_init();
    ProceduralTexture t = texture(1, 6.0f, 0.5f);
    add_key(*t.ramp, 1, 0, 0, 0);
    add_key(*t.ramp, 0, 0, 1, 1);
    const std::vector<unsigned char> a = render(t), b = render(t);
    EXPECT_EQ(a, b);
    EXPECT_EQ(random_next(), expected);
    EXPECT_EQ(std::set<unsigned char>(a.begin(), a.end()).size() > 8, true);

    std::set<int> perm;
    for (int i = 0; i < 4096; ++i)
        perm.insert(noise_permutation(i));
    EXPECT_EQ(perm.size(), 4096u);
    EXPECT_EQ(*perm.rbegin(), 4095);
    for (int i = 0; i < 267; ++i)
        EXPECT_TRUE(noise_table(i) >= -1.0f && noise_table(i) <= 1.0f);
}

TEST(ProceduralTexture, ZeroAmountAndMissingKeys)
{
    // Kind 12 with amount 0: black everywhere, alpha 255.
    const std::vector<unsigned char> black = render(texture(12, 10.0f, 0.0f));
    for (std::size_t i = 0; i < black.size(); ++i)
        ASSERT_EQ(black[i], i % 4 == 3 ? 255 : 0) << i;
    // Kind 9 without keys: grey levels, not one flat grey.
    ProceduralTexture rings = texture(9, 10.0f, 0.0f);
    const std::vector<unsigned char> px = render(rings);
    std::set<int> levels;
    for (std::size_t i = 0; i < px.size(); i += 4) {
        ASSERT_EQ(px[i], px[i + 1]);
        ASSERT_EQ(px[i + 1], px[i + 2]);
        levels.insert(px[i]);
    }
    EXPECT_GT(levels.size(), 20u);
    rings.ramp.reset(); // no ramp at all reads as a ramp without keys
    EXPECT_EQ(render(rings), px);
}

TEST(ProceduralTexture, ChecksOfSizeOne)
{
    const ProceduralTexture t = texture(3, 10.0f, 0.0f);
    EXPECT_EQ(grey(t, 0.5f, 0.5f, 0), 0.0f);
    EXPECT_EQ(grey(t, 1.5f, 0.5f, 0), 1.0f);
    EXPECT_EQ(grey(t, 1.5f, 1.5f, 0), 0.0f);
    EXPECT_EQ(grey(t, -0.5f, 0.5f, 0), 1.0f);
    EXPECT_EQ(grey(t, 0.1f, 0.9f, 0), 0.0f);
}

TEST(ProceduralTexture, RampEndsAndHoldMode)
{
    ColorRamp ramp;
    add_key(ramp, 1, 0, 0, 0.0f);
    add_key(ramp, 0, 1, 0, 0.5f, 2); // held up to the next key
    add_key(ramp, 0, 0, 1, 1.0f);
    float c[3], second = 0;
    proctex_ramp_lookup(&ramp, 0.25f, c, &second);
    EXPECT_FLOAT_EQ(c[0], 0.5f);
    EXPECT_FLOAT_EQ(c[1], 0.5f);
    EXPECT_FLOAT_EQ(second, 2.5f);
    proctex_ramp_lookup(&ramp, 0.99f, c, &second);
    EXPECT_FLOAT_EQ(c[1], 1.0f);
    EXPECT_FLOAT_EQ(second, 5.0f);
    // 1.0 stays 1.0 (fmod by 1.00001) and takes the last key.
    proctex_ramp_lookup(&ramp, 1.0f, c, nullptr);
    EXPECT_FLOAT_EQ(c[2], 1.0f);
    proctex_ramp_lookup(&ramp, -0.2f, c, nullptr);
    EXPECT_FLOAT_EQ(c[0], 1.0f);
    // Past 1.00001 the position wraps.
    proctex_ramp_lookup(&ramp, 1.25001f, c, nullptr);
    EXPECT_NEAR(c[0], 0.5f, 1e-3);

    ColorRamp none;
    proctex_ramp_lookup(&none, 0.3f, c, &second);
    EXPECT_FLOAT_EQ(c[0], 0.3f);
    EXPECT_FLOAT_EQ(c[2], 0.3f);
    proctex_ramp_lookup(nullptr, 0.7f, c, nullptr);
    EXPECT_FLOAT_EQ(c[1], 0.7f);
}

TEST(ProceduralTexture, UnsortedBrokenAndMissingKeysHaveAFallback)
{
    ColorRamp ramp;
    add_key(ramp, 1, 0, 0, 0.8f);
    add_key(ramp, 0, 1, 0, 0.2f);
    add_key(ramp, 0, 0, 1, 0.6f);
    float c[3];
    // Before the first key's position: the first key; at or past the last key's: the last.
    proctex_ramp_lookup(&ramp, 0.1f, c, nullptr);
    EXPECT_FLOAT_EQ(c[0], 1.0f);
    proctex_ramp_lookup(&ramp, 0.7f, c, nullptr);
    EXPECT_FLOAT_EQ(c[2], 1.0f);
    ramp.positions[1] = std::numeric_limits<float>::quiet_NaN();
    ramp.positions[0] = 0.1f;
    proctex_ramp_lookup(&ramp, 0.3f, c, nullptr);
    EXPECT_FLOAT_EQ(c[2], 1.0f);
    proctex_ramp_lookup(&ramp, std::numeric_limits<float>::infinity(), c, nullptr);
    EXPECT_FLOAT_EQ(c[0], 1.0f); // a position that is not a number counts as 0

    // Counts that do not match the arrays.
    ramp.keyCount = 1000;
    proctex_ramp_lookup(&ramp, 0.5f, c, nullptr);
    ramp.keyCount = -4;
    proctex_ramp_lookup(&ramp, 0.5f, c, nullptr);
    EXPECT_FLOAT_EQ(c[0], 0.5f);
}

// A rendered image looks each pixel's value up in the ramp in log(keys) steps; every pixel must
// come out as the one-value lookup (the keys in order, the first pair holding the value) gives it,
// for ramps sorted or not, with keys at one position, positions that are not numbers or infinite,
// and hold modes; for the scalar kinds and for the kinds that look each channel up.
TEST(ProceduralTexture, RenderedRampsMatchTheLookupOfEveryValue)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Key {
        float position;
        int mode;
    };
    const std::vector<std::vector<Key>> ramps = {
        {{0.0f, 0}, {0.5f, 2}, {1.0f, 0}},
        {{0.8f, 0}, {0.2f, 0}, {0.6f, 2}, {0.1f, 0}, {0.9f, 0}, {0.3f, 0}},
        {{0.0f, 0}, {0.0f, 0}, {0.0f, 2}, {0.0f, 0}, {1.0f, 0}},
        {{0.4f, 0}, {0.4f, 0}, {0.7f, 0}, {0.2f, 2}, {0.4f, 0}, {0.95f, 0}},
        {{0.1f, 0}, {nan, 0}, {0.6f, 0}, {0.3f, 0}, {nan, 0}, {0.8f, 0}},
        {{-inf, 0}, {0.5f, 2}, {inf, 0}, {0.25f, 0}, {0.75f, 0}},
        {{nan, 0}, {0.5f, 0}},
        {{0.3f, 0}},
    };
    for (std::size_t r = 0; r < ramps.size(); ++r)
        for (int kind : {9, 8, 7, 15}) {
            ProceduralTexture t = texture(kind, 7.0f, 0.2f);
            for (std::size_t k = 0; k < ramps[r].size(); ++k)
                add_key(*t.ramp, float(k % 3 == 0), float(k % 3 == 1), float(k) / 8.0f, ramps[r][k].position,
                        ramps[r][k].mode);
            const int side = 24;
            const std::vector<unsigned char> image = render(t, side);
            const float du = 4.0f / float(side - 1), dv = 3.5f / float(side - 1);
            int differing = 0;
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) {
                    float c[3];
                    proctex_evaluate(-1.5f + float(x) * du, -0.5f + float(y) * dv, 0.0f, &t, c);
                    const unsigned char* px = &image[4 * std::size_t(y * side + x)];
                    for (int k = 0; k < 3; ++k) {
                        // As the image's bytes are made: values that are not numbers come out 0.
                        const float v = std::isfinite(c[k]) ? std::clamp(c[k], 0.0f, 1.0f) : 0.0f;
                        const int expected = int(v * 255.0f + 0.5f);
                        differing += std::abs(int(px[k]) - expected) > 1;
                    }
                }
            EXPECT_EQ(differing, 0) << "ramp " << r << ", kind " << kind;
        }
}

// A ramp is file data of 24 bytes a key that every pixel of the image looks into: while the lookup
// walked the keys, 100,000 keys took 5 s to render, and 420,000 (25 KB of gzip) did not finish in
// half a minute here. A pixel's lookup now compares its value with about log2 of the keys'
// positions, counted: ramps of every key at 0 but the last (each value falls between the last
// two) and of keys at scattered positions, from a thousand keys to 420,000.
TEST(ProceduralTexture, ARampLookupComparesLogarithmicallyManyKeys)
{
    for (int keys : {1000, 100000, 420000})
        for (bool scattered : {false, true}) {
            ProceduralTexture t = texture(9);
            std::srand(3);
            for (int k = 0; k + 1 < keys; ++k)
                add_key(*t.ramp, 1, 0, 0, scattered ? float(std::rand() % 100000) / 100000.0f : 0.0f);
            add_key(*t.ramp, 0, 0, 1, 1.0f);
            constexpr int side = 16;
            std::vector<unsigned char> px(std::size_t(side) * side * 4, 0);
            std::int64_t steps = 0;
            proctex_render(&t, px.data(), side, side, -1.5f, 2.5f, -0.5f, 3.0f, &steps);
            EXPECT_GT(steps, 0) << keys << (scattered ? " scattered" : "");
            EXPECT_LE(steps, std::int64_t(side) * side * (std::bit_width(unsigned(keys)) + 1))
                << keys << (scattered ? " scattered" : "");
        }
    // The model of 420,000 keys: every value below 1 lies between the last two keys, red fading to
    // blue.
    const std::vector<unsigned char> file = CQemWriter::Gzip(long_ramp_model(420000));
    CQEMReader r(256);
    ASSERT_EQ(r.LoadMemory(file.data(), file.size()), 0) << r.GetError();
    ASSERT_NE(r.GetTexCoords(0), nullptr);
    const Material* material = r.GetMaterial(0, 0);
    ASSERT_NE(material, nullptr);
    const Texture* image = material->texture.get();
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(image->rendered);
    EXPECT_GT(image->pixels[0] + image->pixels[2], 200);
}

TEST(ProceduralTexture, BiasAndGain)
{
    ProceduralTexture t = texture(0); // t = (sin z + 1) / 2
    proctex_set_factors(&t);
    EXPECT_EQ(std::vector<float>(t.factors, t.factors + 4), (std::vector<float>{0, 1, 0, 0}));
    const float half = 0.0f, quarter = -0.5235988f, threeQuarters = 0.5235988f, one = 1.5707964f;
    EXPECT_NEAR(grey(t, 0, 0, quarter), 0.25f, 1e-6);

    // Bias b maps 0.5 to b and keeps the ends.
    t.bias = 0.2f;
    EXPECT_NEAR(grey(t, 0, 0, half), 0.2f, 1e-6);
    EXPECT_NEAR(grey(t, 0, 0, -one), 0.0f, 1e-6);
    EXPECT_NEAR(grey(t, 0, 0, one), 1.0f, 1e-6);
    // Gain keeps 0.5 and is symmetric about it.
    t.bias = 0.5f;
    t.gain = 0.8f;
    EXPECT_NEAR(grey(t, 0, 0, half), 0.5f, 1e-6);
    const float low = grey(t, 0, 0, quarter), high = grey(t, 0, 0, threeQuarters);
    EXPECT_NEAR(low + high, 1.0f, 1e-6);
    EXPECT_NE(low, 0.25f);
    // Values at the ends of (0, 1) and beyond stay finite: they are kept inside the interval.
    for (float v : {0.0f, 1.0f, -3.0f, 7.0f, std::numeric_limits<float>::quiet_NaN()}) {
        t.bias = v;
        t.gain = v;
        for (float z : {-one, quarter, half, threeQuarters, one}) {
            const float g = grey(t, 0, 0, z);
            EXPECT_TRUE(g >= 0.0f && g <= 1.0f) << v << " " << z << " " << g;
        }
    }
}

TEST(ProceduralTexture, HugeAndNonFiniteCoordinates)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const Point hostile[] = {{1e30f, -1e30f, 3e38f}, {nan, 0, 0}, {inf, -inf, nan}, {-10000.5f, -20000.25f, 0}};
    for (const Point& p : hostile) {
        const float v = noise_value(p);
        EXPECT_TRUE(v >= -1.0f && v <= 1.0f);
        const Point n = noise_vector(p);
        EXPECT_TRUE(std::isfinite(n.x) && std::isfinite(n.y) && std::isfinite(n.z));
        for (int kind : {1, 2, 3, 7, 8, 9, 12, 15, 17, 18, 0}) {
            const ProceduralTexture t = texture(kind, 10.0f, 0.4f);
            float c[3];
            proctex_evaluate(p.x, p.y, p.z, &t, c);
            const bool scalar = kind != 7 && kind != 12 && kind != 15;
            for (float x : c)
                EXPECT_TRUE(std::isfinite(x) && (!scalar || (x >= 0.0f && x <= 1.0f))) << kind;
        }
    }
    // Octaves are capped: a billion costs what sixteen do.
    const Point p(0.3f, 0.7f, 0.1f);
    EXPECT_EQ(noise_turbulence(p, 1000000000), noise_turbulence(p, 16));
    EXPECT_EQ(noise_turbulence(p, -3), 0.0f);
    // A one-pixel image and an empty range do not divide by zero.
    ProceduralTexture t = texture(9);
    unsigned char px[4] = {0, 0, 0, 0};
    proctex_render(&t, px, 1, 1, 0.5f, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(px[3], 255);
}

TEST(ProceduralTexture, ModelTextureIsRenderedWhenItsCoordinatesAreBuilt)
{
    CQemWriter w;
    CQemWriter::Tx2dChunk tx;
    tx.kind = 17;
    tx.params = {300, 0.1f, 4, 0.3f, 0.7f};
    tx.keys = {{{1, 1, 1}, 0, 0, 0}, {{0.2f, 0.1f, 0}, 1, 0, 0}};
    w.Grou(1).Shap().Geom(cube_points(), 6, cube_faces()).Tx2d(tx).ShapEnd().GrouEnd().Eof();
    const std::vector<unsigned char> file = w.Finish();
    CQEMReader r(32);
    ASSERT_EQ(r.LoadMemory(file.data(), file.size()), 0);
    ASSERT_NE(r.GetTexCoords(0), nullptr);
    const Texture* t = r.GetMaterial(0, 0)->texture.get();
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->width, 32);
    std::set<int> reds;
    for (int i = 0; i < 32 * 32; ++i) {
        ASSERT_EQ(t->pixels[4 * std::size_t(i) + 3], 255);
        reds.insert(t->pixels[4 * std::size_t(i)]);
    }
    EXPECT_EQ(reds, (std::set<int>{51, 255})); // the two ramp ends: mortar and brick
    EXPECT_NE(t->procedural->factors[1], 0.0f);
}
