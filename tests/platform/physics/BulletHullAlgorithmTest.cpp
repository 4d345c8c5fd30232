// Which of the points found where two hulls meet a contact takes: at most four, each once, the
// deepest among them, and never one that is not a number (a degenerate clipping can give such a
// point, and it was taken in place of none, with an index of -1).

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <limits>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/physics/BulletHullAlgorithm.h"

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct KeptCase {
    const char* name;
    std::vector<int> broken;  // points whose place (or depth, for negative entries) is not a number
    int points;               // around a face of the floor, the deepest first
};

void PrintTo(const KeptCase& c, std::ostream* os)
{
    *os << c.name;
}

const KeptCase kCases[] = {
    {"six around a face", {}, 6},
    {"six, one of them not a number", {3}, 6},
    {"six, the deepest not a number", {0}, 6},
    {"six, a depth not a number", {-2}, 6},
    {"five, two not numbers", {1, 4}, 5},
    {"eight, four not numbers", {0, 2, 5, -7}, 8},
    {"three, one not a number", {2}, 3},
    {"five, none a number", {0, 1, 2, 3, 4}, 5},
};

}  // namespace

class HullPointsKept : public ::testing::TestWithParam<KeptCase> {};

TEST_P(HullPointsKept, TakesTheFiniteOnesOnceAtMostFour)
{
    const KeptCase& c = GetParam();
    std::vector<BulletHullPoint> points;
    for (int i = 0; i < c.points; ++i) {
        const double angle = 2.0 * M_PI * i / c.points;
        points.push_back({btVector3(0, 1, 0), btVector3(std::cos(angle), 0, std::sin(angle)), -0.01 + 0.001 * i});
    }
    for (int b : c.broken) {
        if (b >= 0)
            points[std::size_t(b)].place.setX(kNaN);
        else
            points[std::size_t(-b)].depth = kNaN;
    }
    const auto finite = [&](int i) {
        const BulletHullPoint& p = points[std::size_t(i)];
        return std::isfinite(p.place.x()) && std::isfinite(p.depth);
    };
    int finiteCount = 0;
    int deepest = -1;
    for (int i = 0; i < c.points; ++i) {
        if (finite(i)) {
            ++finiteCount;
            if (deepest < 0 || points[std::size_t(i)].depth < points[std::size_t(deepest)].depth)
                deepest = i;
        }
    }
    const std::vector<int> kept = hull_points_kept(points);
    EXPECT_EQ(int(kept.size()), std::min(4, finiteCount));
    std::set<int> seen;
    for (int i : kept) {
        ASSERT_GE(i, 0);
        ASSERT_LT(i, c.points);
        EXPECT_TRUE(finite(i)) << "point " << i;
        EXPECT_TRUE(seen.insert(i).second) << "point " << i << " twice";
    }
    if (deepest >= 0) {
        EXPECT_EQ(seen.count(deepest), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, HullPointsKept, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<KeptCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });
