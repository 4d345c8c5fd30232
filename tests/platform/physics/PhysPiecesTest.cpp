// Bodies made of pieces (the triangles of a model). Each piece of one body that meets a piece of
// the other makes a contact of its own, so two bodies of n triangles at one point made n^2: two of
// 1,000 triangles took 2.5 GB and a quarter of a minute before the environment's limit for all
// contacts stopped them. A pair of bodies may touch in a few places for each piece of its larger
// body, counted before the pair's contacts are made; past that the simulation stops with the
// reason, and bodies of many pieces that touch as things do play on.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "PhysTestWorld.h"
#include "platform/physics/BulletCompoundShape.h"
#include "platform/physics/BulletEnvironment.h"
#include "platform/physics/BulletKitSettings.h"
#include "platform/physics/BulletSurface.h"
#include "support/HeapInUse.h"

namespace {

// n triangles: all the same one, or random ones in a unit box, or a flat plate of a grid of
// triangles (two a cell of 0.1) in the plane y = 0.
enum class Pieces { Same, Random, Plate };

std::shared_ptr<CPhysSurface> pieces(Pieces kind, int n)
{
    CPhysCompoundBuilder builder;
    std::srand(7);
    const auto random = [] { return double(std::rand() % 1000) / 1000.0; };
    const int side = 1;
    for (int i = 0; i < n; ++i) {
        switch (kind) {
        case Pieces::Same: builder.InsertPiece({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}); break;
        case Pieces::Random:
            builder.InsertPiece({{random(), random(), random()}, {random(), random(), random()},
                                 {random(), random(), random()}});
            break;
        case Pieces::Plate: {
            const int cells = 1 + int(std::sqrt(double(n / 2)));
            const double x = 0.1 * double((i / 2) % cells), z = 0.1 * double((i / 2) / cells);
            if (i % 2 == 0)
                builder.InsertPiece({{x, 0, z}, {x + 0.1, 0, z}, {x, 0, z + 0.1 * side}});
            else
                builder.InsertPiece({{x + 0.1, 0, z}, {x + 0.1, 0, z + 0.1}, {x, 0, z + 0.1}});
            break;
        }
        }
    }
    return builder.Compile();
}

struct PieceCase {
    const char* name;
    Pieces first;
    int firstPieces;
    PhysVec3 firstAt;
    Pieces second; // Plate with 0 pieces: a box of 1 instead
    int secondPieces;
    PhysVec3 secondAt;
    bool stops;
};

const PieceCase kPieceCases[] = {
    {"300 equal triangles twice at one point", Pieces::Same, 300, {0, 2, 0}, Pieces::Same, 300, {0, 2, 0}, true},
    {"300 random triangles twice at one point", Pieces::Random, 300, {0, 2, 0}, Pieces::Random, 300, {0, 2, 0}, true},
    {"a box among 300 equal triangles", Pieces::Same, 300, {0, 2, 0}, Pieces::Plate, 0, {0.2, 2.2, 0}, false},
    {"two plates of 2,000 triangles side by side", Pieces::Plate, 2000, {0, 1, 0}, Pieces::Plate, 2000,
     {3.2, 1, 0}, false},
    {"a box on a plate of 2,000 triangles", Pieces::Plate, 2000, {0, 1, 0}, Pieces::Plate, 0, {1.5, 1.6, 1.5}, false},
};

class PhysPieces : public ::testing::TestWithParam<PieceCase> {};

} // namespace

TEST_P(PhysPieces, APairTouchesInAFewPlacesForEachPieceOfItsLargerBody)
{
    const PieceCase& c = GetParam();
    const CHeapPeak peak;
    auto env = CPhysEnvironment::Create();
    auto& kit = dynamic_cast<CBulletEnvironment&>(*env);
    env->SetGravity({0.0, -9.81, 0.0});
    auto floor = make_floor(*env);
    auto first = env->CreateConvexBody(phys_template("a"), pieces(c.first, c.firstPieces), kUnrotated, c.firstAt);
    auto second = c.secondPieces > 0
                      ? env->CreateConvexBody(phys_template("b"), pieces(c.second, c.secondPieces), kUnrotated, c.secondAt)
                      : env->CreateConvexBody(phys_template("b"), CPhysSurface::FromPointCloud(box_corners(0.5, 0.5, 0.5)),
                                              kUnrotated, c.secondAt);
    first->EnableCollisionTracking();
    second->EnableCollisionTracking();
    const int larger = std::max({c.firstPieces, c.secondPieces, 1});
    run_frames(*env, 0.5);
    // The floor meets each plate in all its pieces, and the two bodies each other in at most
    // the pair's share, counted before they are made.
    EXPECT_LE(kit.GetMostManifolds(), c.firstPieces + c.secondPieces + 2 + kContactsPerPiece * larger) << c.name;
    if (CHeapPeak::Available()) {
        EXPECT_LE(peak.Bytes(), std::size_t(64) << 20) << c.name << ": " << (peak.Bytes() >> 20) << " MiB";
    }
    if (!c.stops) {
        EXPECT_EQ(env->GetStopReason(), "") << c.name;
        return;
    }
    const std::string reason = env->GetStopReason();
    EXPECT_EQ(reason, "two bodies touch in too many places (more than " + std::to_string(kContactsPerPiece * larger) +
                          ", " + std::to_string(kContactsPerPiece) + " for each of the " + std::to_string(larger) +
                          " pieces of the larger)")
        << c.name;
    EXPECT_EQ(kit.GetManifoldCount(), 0) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Pairs, PhysPieces, ::testing::ValuesIn(kPieceCases),
                         [](const ::testing::TestParamInfo<PieceCase>& info) { return test_name(info.param.name); });

// A compound's tree of piece boxes is built balanced whatever the order of its pieces: pieces in
// the order they lie along a line made Bullet's own compound grow a chain (5,000 pieces: a tree
// some 2,500 deep), walked by every insertion after them and by every pair's count and narrow
// phase, so that two such bodies took minutes a step. Counted as the tree's depth.
TEST(PhysPieces, ACompoundsTreeIsBalancedWhateverTheOrderOfItsPieces)
{
    for (int n : {100, 5000}) {
        for (bool shuffled : {false, true}) {
            CPhysCompoundBuilder builder;
            std::vector<int> order(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i)
                order[static_cast<std::size_t>(i)] = i;
            if (shuffled) {
                std::srand(11);
                for (int i = n - 1; i > 0; --i)
                    std::swap(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(std::rand() % (i + 1))]);
            }
            for (int i : order) {
                const double x = i;
                builder.InsertPiece({{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}});
            }
            const auto surface = std::dynamic_pointer_cast<CBulletSurface>(builder.Compile());
            ASSERT_NE(surface, nullptr);
            const auto* compound = dynamic_cast<const CBulletCompoundShape*>(&surface->GetShape());
            ASSERT_NE(compound, nullptr);
            EXPECT_LE(compound->GetTreeDepth(), 2 * std::bit_width(unsigned(n)) + 2) << n << (shuffled ? " shuffled" : "");
        }
    }
}

// A pair of bodies of pieces may make no more contacts than what is left of the environment's
// limit for all of them, counted before the pair's are made: two plates of 9,800 triangles, one
// on the other half a cell apart, whose pieces overlap about 78,000 times (within the pair's own
// share of 16 a piece), stop the simulation without making one of them. Checked after the pair,
// two sheets of a model made millions first.
TEST(PhysPieces, APairMakesNoMoreThanWhatIsLeftOfTheContactLimit)
{
    auto env = CPhysEnvironment::Create();
    auto& kit = dynamic_cast<CBulletEnvironment&>(*env);
    auto plate = [](double offset) {
        CPhysCompoundBuilder builder;
        constexpr int cells = 70;
        for (int i = 0; i < cells; ++i)
            for (int j = 0; j < cells; ++j) {
                const double x = 0.1 * i + offset, z = 0.1 * j + offset;
                builder.InsertPiece({{x, 0, z}, {x + 0.1, 0, z}, {x, 0, z + 0.1}});
                builder.InsertPiece({{x + 0.1, 0, z}, {x + 0.1, 0, z + 0.1}, {x, 0, z + 0.1}});
            }
        return builder.Compile();
    };
    auto first = env->CreateConvexBody(phys_template("a", true), plate(0.0), kUnrotated, {0, 1, 0});
    auto second = env->CreateConvexBody(phys_template("b"), plate(0.05), kUnrotated, {0, 1, 0});
    first->EnableCollisionTracking();
    second->EnableCollisionTracking();
    run_frames(*env, 0.1);
    EXPECT_EQ(env->GetStopReason(),
              "too many bodies touch each other (more than " + std::to_string(kMinManifoldLimit) +
                  " contacts, the most for 2 bodies)");
    EXPECT_EQ(kit.GetMostManifolds(), 0);
}
