/*
 * Tests building collision surfaces from point clouds, box and cylinder primitives and triangle
 * compounds, and how bodies made from them behave. Shapes that enclose no solid come back null and
 * print the hull builder's message on stderr, while solid ones build without any output. A cache
 * hands out one surface for equal sizes, ignoring signs, but only while someone still holds it.
 * Built surfaces are then dropped or struck in a stepped environment to check their resting height
 * and inertia.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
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
    // None of these encloses a volume: a flat box, four coplanar points, collinear points, too few
    // points, one repeated point, a NaN coordinate, or no points at all.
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
        // Capturing stderr around each call lets the whole message be compared exactly, including
        // the program's short name in front and the trailing newline.
        testing::internal::CaptureStderr();
        auto surface = CPhysSurface::FromPointCloud(c.points);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(surface, nullptr) << c.what;
        EXPECT_EQ(err, std::string(program_invocation_short_name) +
                           ": *** IVP_SurfaceBuilder_Pointsoup::convert_pointsoup_to_template_polygon - couldn't "
                           "build convex hull! Skipping object...\n")
            << c.what;
    }
}

TEST(PhysSurface, BoxesAndHullsBuildQuietly)
{
    std::vector<PhysVec3> cloud = box_corners(1.0, 2.0, 3.0);
    // The cloud is the 1 x 2 x 3 box's corners plus these two extra points.
    cloud.push_back({0.0, 0.0, 0.0});  // inner points are dropped
    cloud.push_back({0.0, 2.0, 4.0});  // a roof point makes it a general hull
    // The first box is only 0.0025 thick but still a solid, so it must build as quietly as the
    // others; stdout is captured too, so any printed output fails the case.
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
    // A piece with an infinite coordinate and an empty piece are both dropped, so the count stays
    // 0 and Compile still returns null.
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
    // The square sits at y = 1 in the builder's coordinates and the body at y = -1, so its top is
    // world y = 0 and a ball of radius 0.5 should rest with its centre at 0.5.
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
    // The ball falls straight down onto a flat face, so any sideways drift above 1e-6 fails the
    // test.
    EXPECT_NEAR(p[0], 1.0, 1e-6);
    EXPECT_NEAR(p[2], 1.0, 1e-6);
}

TEST(PhysSurface, PrimitivesOfNoSizeFailWithTheHullMessage)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        std::function<std::shared_ptr<CPhysSurface>()> make;
    };
    // Cached and direct primitives are mixed so that both routes are shown to fail with the same
    // message.
    CPhysSurfaceCache cache;
    const std::vector<Case> cases = {
        {"flat box", [] { return CPhysSurface::Box({1.0, 0.0, 1.0}); }},
        {"box of NaN", [&] { return CPhysSurface::Box({1.0, nan, 1.0}); }},
        {"cached box of NaN", [&] { return cache.Box({nan, 1.0, 1.0}); }},
        {"endless box", [&] { return cache.Box({1.0, 1.0, inf}); }},
        {"cylinder without radius", [] { return CPhysSurface::Cylinder(0.0, 1.0); }},
        {"cylinder without length", [&] { return cache.Cylinder(1.0, 0.0); }},
        {"cylinder of NaN", [&] { return cache.Cylinder(nan, 1.0); }},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.make(), nullptr) << c.what;
        // Only the core of the message is checked here, not the full line as in the point-cloud
        // test.
        EXPECT_NE(testing::internal::GetCapturedStderr().find("couldn't build convex hull"), std::string::npos)
            << c.what;
    }
}

TEST(PhysSurface, CacheSharesEqualSizesWhileTheyAreUsed)
{
    CPhysSurfaceCache cache;
    auto box = cache.Box({0.5, 1.0, 1.5});
    ASSERT_NE(box, nullptr);
    // Sizes are compared by magnitude, so a negative half-size or length maps to the same surface,
    // while swapped dimensions give a different one.
    EXPECT_EQ(cache.Box({-0.5, 1.0, 1.5}), box);  // the signs do not matter
    EXPECT_NE(cache.Box({1.0, 0.5, 1.5}), box);
    auto cylinder = cache.Cylinder(0.5, 2.0);
    EXPECT_EQ(cache.Cylinder(0.5, -2.0), cylinder);
    EXPECT_NE(cache.Cylinder(0.5, 2.5), cylinder);
    // The weak pointer expiring shows the cache holds no strong reference; asking again afterwards
    // must still build a new, non-null box.
    std::weak_ptr<CPhysSurface> gone = box;
    box.reset();
    EXPECT_TRUE(gone.expired());  // the cache does not keep unused surfaces alive
    EXPECT_NE(cache.Box({0.5, 1.0, 1.5}), nullptr);
}

// Each primitive, dropped onto the floor, comes to rest with its lowest point on it.
TEST(PhysSurface, PrimitivesRestWhereTheirSizesPutThem)
{
    // acos(0) is pi/2, a quarter turn.
    const double quarter = std::acos(0.0);
    struct Case {
        const char* what;
        std::shared_ptr<CPhysSurface> surface;
        PhysQuat orientation;
        // Height of the centre when the lowest point touches the floor: half of 2.0 for the box,
        // half of the 3.0 length for the upright cylinder, and for the prism on its side 0.5
        // cos(pi/8), the distance from its axis to a flat side.
        double restingHeight;
    };
    const std::vector<Case> cases = {
        {"box", CPhysSurface::Box({0.5, 1.0, 1.5}), kUnrotated, 1.0},
        {"box of one cloud", CPhysSurface::FromPointCloud(box_corners(0.5, 1.0, 1.5)), kUnrotated, 1.0},
        {"upright cylinder", CPhysSurface::Cylinder(0.5, 3.0), kUnrotated, 1.5},
        // The eight-sided prism turned so that one of its sides faces down.
        {"cylinder on its side", CPhysSurface::Cylinder(0.5, 3.0), phys_quat_from_angles(0.0, 0.75 * quarter, quarter),
         0.5 * std::cos(0.25 * quarter)},
    };
    for (const Case& c : cases) {
        auto env = CPhysEnvironment::Create();
        env->SetGravity({0.0, -9.81, 0.0});
        auto floor = make_floor(*env);
        PhysTemplate t = phys_template(c.what);
        t.stiffness = 0.0;
        t.roughness = 0.5;
        // Each body starts 0.3 above its resting height, so it has to fall and settle.
        auto body = env->CreateConvexBody(t, c.surface, c.orientation, {0.0, c.restingHeight + 0.3, 0.0});
        body->EnableCollisionTracking();
        run_frames(*env, 3.0);
        EXPECT_NEAR(body->GetPosition()[1], c.restingHeight, 0.02) << c.what;
        EXPECT_NEAR(body->GetPosition()[0], 0.0, 1e-3) << c.what;
    }
}

// A primitive made directly has the inertia of the hull qhull makes of its points.
TEST(PhysSurface, PrimitivesMadeDirectlyTurnLikeTheHullsOfTheirPoints)
{
    std::vector<PhysVec3> rings;
    // Eight points on a circle of radius 0.4 at y = +0.75 and y = -0.75 give the same prism as
    // Cylinder(0.4, 1.5).
    for (int i = 0; i < 8; ++i) {
        const double a = std::acos(-1.0) * i / 4.0;
        rings.push_back({0.4 * std::sin(a), 0.75, 0.4 * std::cos(a)});
        rings.push_back({0.4 * std::sin(a), -0.75, 0.4 * std::cos(a)});
    }
    struct Case {
        const char* what;
        std::shared_ptr<CPhysSurface> direct, hull;
    };
    const std::vector<Case> cases = {
        {"box", CPhysSurface::Box({0.5, 1.0, 1.5}), CPhysSurface::FromPointCloud(box_corners(0.5, 1.0, 1.5))},
        {"cylinder", CPhysSurface::Cylinder(0.4, 1.5), CPhysSurface::FromPointCloud(rings)},
    };
    for (const Case& c : cases) {
        auto env = CPhysEnvironment::Create();
        auto direct = env->CreateConvexBody(phys_template("direct"), c.direct, kUnrotated, {0.0, 0.0, 0.0});
        // The hull body sits 10 away along x, and its impulse point is shifted by the same 10, so
        // both receive the same impulse at the same point relative to their centres.
        auto hull = env->CreateConvexBody(phys_template("hull"), c.hull, kUnrotated, {10.0, 0.0, 0.0});
        direct->ApplyImpulse({0.3, 0.7, -0.2}, {0.4, 0.9, 1.2});
        hull->ApplyImpulse({0.3, 0.7, -0.2}, {10.4, 0.9, 1.2});
        const PhysVec3 a = direct->GetAngularVelocity(), b = hull->GetAngularVelocity();
        EXPECT_GT(std::hypot(a[0], a[1], a[2]), 0.1) << c.what;
        // The angular velocities can agree to 1e-9 only if the two surfaces give the same inertia.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(a[i], b[i], 1e-9) << c.what << " " << i;
    }
}
