#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "PhysTestWorld.h"

TEST(PhysSurface, CloudsThatBoundNoSolidFailWithAMessage)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<PhysVec3> points;
    };
    const std::vector<Case> cases = {
        {"box with one edge 0", box_corners(1.0, 0.0, 1.0)},
        {"square", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}},
        {"line", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}}},
        {"three points", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
        {"one point repeated", {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}, {1, 2, 3}}},
        {"not a number", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, nan}}},
        {"nothing", {}},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        auto surface = CPhysSurface::FromPointCloud(c.points);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(surface, nullptr) << c.what;
        EXPECT_EQ(err,
                  "*** IVP_SurfaceBuilder_Pointsoup::convert_pointsoup_to_template_polygon - couldn't build convex "
                  "hull! Skipping object...\n")
            << c.what;
    }
}

TEST(PhysSurface, BoxesAndHullsBuildQuietly)
{
    std::vector<PhysVec3> cloud = box_corners(1.0, 2.0, 3.0);
    cloud.push_back({0.0, 0.0, 0.0});  // inner points are dropped
    cloud.push_back({0.0, 2.0, 4.0});  // a roof point makes it a general hull
    for (const auto& points : {box_corners(0.0025, 0.5, 0.5), box_corners(1.0, 2.0, 3.0), cloud}) {
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        auto surface = CPhysSurface::FromPointCloud(points);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_NE(surface, nullptr);
    }
}

TEST(PhysSurface, CompoundNeedsAPieceAndSkipsNonFiniteOnes)
{
    CPhysCompoundBuilder builder;
    EXPECT_EQ(builder.Compile(), nullptr);
    builder.InsertPiece({{0, 0, 0}, {1, 0, 0}, {0, 0, std::numeric_limits<double>::infinity()}});
    builder.InsertPiece({});
    EXPECT_EQ(builder.GetPieceCount(), 0);
    EXPECT_EQ(builder.Compile(), nullptr);
    builder.InsertPiece({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}});
    EXPECT_EQ(builder.GetPieceCount(), 1);
    EXPECT_NE(builder.Compile(), nullptr);
}

TEST(PhysSurface, BallRestsOnACompoundOfTriangles)
{
    auto env = CPhysEnvironment::Create();
    env->SetGravity({0.0, -9.81, 0.0});
    // A 10 x 10 square at y = 1 in the builder's coordinates, as two triangles.
    CPhysCompoundBuilder builder;
    builder.InsertPiece({{-5, 1, -5}, {5, 1, -5}, {5, 1, 5}});
    builder.InsertPiece({{-5, 1, -5}, {5, 1, 5}, {-5, 1, 5}});
    auto ground = env->CreateConvexBody(phys_template("ground", true), builder.Compile(), kUnrotated, {0, -1, 0});
    ground->EnableCollisionTracking();
    PhysTemplate t = phys_template("ball");
    t.stiffness = 0.0;
    auto ball = env->CreateBall(t, 0.5, kUnrotated, {1.0, 2.0, 1.0});
    ball->EnableCollisionTracking();

    run_frames(*env, 3.0);
    const PhysVec3 p = ball->GetPosition();
    EXPECT_NEAR(p[1], 0.5, 0.03);
    EXPECT_NEAR(p[0], 1.0, 1e-6);
    EXPECT_NEAR(p[2], 1.0, 1e-6);
}
