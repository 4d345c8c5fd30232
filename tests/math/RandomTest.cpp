/*
 * Checks that random_seed makes random_next repeat the same sequence. Over 200000 draws,
 * random_next, rand_unit and rand_signed stay inside their closed ranges. The integer and unit
 * draws hit both endpoints exactly, and the signed draw comes within 0.01 of both.
 */
#include <gtest/gtest.h>

#include "math/Random.h"

TEST(Random, SeededSequenceRepeats)
{
    random_seed(42);
    int a[5];
    for (int& v : a)
        v = random_next();
    random_seed(42);
    for (int v : a)
        EXPECT_EQ(random_next(), v);
}

TEST(Random, HelpersStayInRangeAndReachTheEnds)
{
    random_seed(7);
    // The extremes start at the opposite ends, so the first draw moves both of them.
    int lo = RANDOM_MAX, hi = 0;
    float minUnit = 1, maxUnit = 0, minSigned = 1, maxSigned = -1;
    for (int i = 0; i < 200000; ++i) {
        int r = random_next();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, RANDOM_MAX);
        lo = std::min(lo, r);
        hi = std::max(hi, r);
        float u = rand_unit();
        ASSERT_GE(u, 0.0f);
        ASSERT_LE(u, 1.0f);
        minUnit = std::min(minUnit, u);
        maxUnit = std::max(maxUnit, u);
        float s = rand_signed();
        ASSERT_GE(s, -1.0f);
        ASSERT_LE(s, 1.0f);
        minSigned = std::min(minSigned, s);
        maxSigned = std::max(maxSigned, s);
    }
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, RANDOM_MAX);
    EXPECT_EQ(minUnit, 0.0f);
    EXPECT_EQ(maxUnit, 1.0f);
    EXPECT_LT(minSigned, -0.99f);
    EXPECT_GT(maxSigned, 0.99f);
}
