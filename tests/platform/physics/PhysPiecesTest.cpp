// Bodies made of pieces (the triangles of a model). Each piece of one body that meets a piece of
// the other makes a contact of its own, so two bodies of n triangles at one point made n^2: two of
// 1,000 triangles took 2.5 GB and a quarter of a minute before the environment's limit for all
// contacts stopped them. A pair of bodies may touch in a few places for each piece of its larger
// body, counted before the pair's contacts are made; past that the simulation stops with the
// reason, and bodies of many pieces that touch as things do play on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "PhysTestWorld.h"
#include "platform/physics/BulletEnvironment.h"
#include "platform/physics/BulletKitSettings.h"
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
