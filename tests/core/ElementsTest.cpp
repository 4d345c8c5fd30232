/*
 * Tests for the concrete scene elements: the camera, the lights, the limit, fog and
 * environment-map settings, and the geometry primitives. Attributes come back as text with six
 * decimals, so the expectations compare exact strings. The tests check that setters normalize
 * vectors, fold keyword case, limit or reject values out of range, and keep earlier values. The
 * primitives are checked through their bounding boxes and spheres and through a seeded run of
 * random surface points.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core/geoms/EnvMap.h"
#include "core/settings/Fog.h"
#include "core/geoms/GeomBlock.h"
#include "core/geoms/GeomCone.h"
#include "core/geoms/GeomCube.h"
#include "core/geoms/GeomCylinder.h"
#include "core/geoms/GeomPlan.h"
#include "core/geoms/GeomSphere.h"
#include "core/geoms/GeomURL.h"
#include "core/settings/Limit.h"
#include "core/Scene.h"
#include "core/solids/SolidCamera.h"
#include "core/solids/SolidPointLight.h"
#include "core/solids/SolidSpotLight.h"
#include "math/Random.h"

TEST(Camera, DefaultsAndTargetPoint)
{
    CScene scene;
    // The raw pointer stays usable after AddSolid moves ownership into the scene.
    auto cam = std::make_unique<CSolidCamera>("cam", &scene);
    CSolidCamera* c = cam.get();
    scene.AddSolid(std::move(cam));
    EXPECT_EQ(c->GetKind(), KIND_SOLID_CAMERA);
    EXPECT_EQ(c->GetAttribute("orientation"), "0.000000 1.000000 0.000000");
    EXPECT_EQ(c->GetAttribute("headLight"), "0.700000");
    EXPECT_EQ(c->GetAttribute("fieldOfView"), "-1.000000");
    // With no direction and no target, the target point is the origin.
    EXPECT_EQ(c->GetAttribute("targetPoint"), "0.000000 0.000000 0.000000");
    EXPECT_EQ(c->GetAttribute("target"), "");

    c->SetPosition(Point(1, 1, 1));
    // A zero direction is refused, so HasDirection stays false.
    c->SetDirection(Point(0, 0, 0));
    EXPECT_FALSE(c->HasDirection());
    c->SetDirection(Point(0, 0, 2));
    // (0,0,2) is stored normalized as (0,0,1), and the target point is position plus direction:
    // (1,1,1)+(0,0,1) = (1,1,2).
    EXPECT_EQ(c->GetAttribute("direction"), "0.000000 0.000000 1.000000");
    EXPECT_EQ(c->GetAttribute("targetPoint"), "1.000000 1.000000 2.000000");

    auto target = std::make_unique<CSolid>("ball", &scene);
    target->SetPosition(Point(5, 0, 0));
    // A target replaces the direction: targetPoint becomes the target's position (5,0,0) and
    // "target" its name; the pointer is taken before the scene takes ownership.
    c->SetTarget(target.get());
    scene.AddSolid(std::move(target));
    EXPECT_EQ(c->GetAttribute("targetPoint"), "5.000000 0.000000 0.000000");
    EXPECT_EQ(c->GetAttribute("target"), "ball");

    // Head light 1.5 and field of view 200 are refused, leaving the defaults 0.7 and -1.
    c->SetHeadLight(1.5f);
    c->SetFieldOfView(200);
    EXPECT_EQ(c->GetHeadLight(), 0.7f);
    EXPECT_EQ(c->GetFieldOfView(), -1.0f);
    c->SetOrientation(Point(0, 0, 3));
    // The orientation is normalized as well: (0,0,3) becomes (0,0,1).
    EXPECT_EQ(c->GetAttribute("orientation"), "0.000000 0.000000 1.000000");
}

TEST(Lights, Attributes)
{
    CSolidSpotLight spot("spot", nullptr);
    EXPECT_EQ(spot.GetKind(), KIND_SOLID_SPOT_LIGHT);
    EXPECT_EQ(spot.GetAttribute("direction"), "1.000000 0.000000 0.000000");
    EXPECT_EQ(spot.GetAttribute("cutOffAngle"), "90.000000");
    EXPECT_EQ(spot.GetAttribute("dropOffRate"), "0.000000");
    EXPECT_EQ(spot.GetAttribute("state"), "1");
    spot.SetState(1);
    EXPECT_EQ(spot.GetAttribute("state"), "0");
    CSolidPointLight point("p", nullptr);
    // A point light has no direction, so that attribute answers "".
    EXPECT_EQ(point.GetAttribute("direction"), "");
    EXPECT_EQ(point.GetAttribute("color"), "1.000000 1.000000 1.000000");
    EXPECT_EQ(point.GetAttribute("mass"), "1.000000");
}

TEST(Settings, LimitFogEnvMap)
{
    CLimit limit;
    EXPECT_EQ(limit.GetAttribute("effect"), "collidable");
    EXPECT_EQ(limit.GetAttribute("style"), "opaque");
    // Effect keywords ignore case and read back lower-case; the unknown "bounce" leaves the effect
    // at cycle.
    limit.SetEffect("CYCLE");
    EXPECT_EQ(limit.GetAttribute("effect"), "cycle");
    limit.SetEffect("bounce");
    EXPECT_EQ(limit.GetEffect(), CLimit::EFFECT_CYCLE);
    limit.SetStyle("Transparent");
    EXPECT_EQ(limit.GetAttribute("style"), "transparent");
    limit.SetMin(Point(-1, -1, -1));
    limit.SetMax(Point(1, 1, 1));
    // Contains includes the bounds: (1,0,-1) lies on two faces and counts, while 1.001 on x falls
    // outside.
    EXPECT_TRUE(limit.Contains(Point(1, 0, -1)));
    EXPECT_FALSE(limit.Contains(Point(1.001f, 0, 0)));

    CFog fog;
    EXPECT_EQ(fog.GetAttribute("visibility"), "0.000000");
    EXPECT_EQ(fog.GetAttribute("color"), "1.000000 1.000000 1.000000");

    CEnvMap map;
    // Transparency above 1 is held to 1.
    map.SetTransparency(1.2f);
    EXPECT_EQ(map.GetTransparency(), 1.0f);
    EXPECT_EQ(map.GetAttribute("url"), "");
    EXPECT_EQ(map.GetAttribute("transparency"), "1.000000");
}

TEST(Geometry, BoundsOfThePrimitives)
{
    CGeomBlock block("b", 4, 2, 1);
    // A 4×2×1 block centred on the origin spans ±half of each size; its sphere radius is half the
    // diagonal, sqrt(16+4+1)/2. Blocks have no length attribute.
    EXPECT_EQ(block.GetBoundingBox().ToString(), "-2.000000 -1.000000 -0.500000 2.000000 1.000000 0.500000 ");
    EXPECT_FLOAT_EQ(block.GetBoundingSphere().GetRadius(), std::sqrt(21.0f) / 2);
    EXPECT_EQ(block.GetAttribute("length"), "");

    CGeomCube cube("c", 1.0f);
    EXPECT_EQ(cube.GetAttribute("length"), "1.000000");
    // For a unit cube the radius is sqrt(3 × 0.5²) = sqrt(0.75).
    EXPECT_FLOAT_EQ(cube.GetBoundingSphere().GetRadius(), std::sqrt(0.75f));

    CGeomSphere sphere("s", 0);
    EXPECT_EQ(sphere.GetAttribute("radius"), "0.000000");

    CGeomPlan plan("p", 0, 0);
    // Width reads 3 after the first SetLength and stays 3 after the second, while the box spans
    // ±2.5 and ±1.5 with no extent in the third axis.
    plan.SetLength(3);
    EXPECT_EQ(plan.GetAttribute("width"), "3.000000");
    plan.SetLength(5);
    EXPECT_EQ(plan.GetAttribute("width"), "3.000000");
    EXPECT_EQ(plan.GetBoundingBox().ToString(), "-2.500000 -1.500000 0.000000 2.500000 1.500000 0.000000 ");

    CGeomCone cone("k", 1, 2);
    // A cone of radius 1 and height 2 fits a box of ±1 on every axis.
    EXPECT_EQ(cone.GetBoundingBox().ToString(), "-1.000000 -1.000000 -1.000000 1.000000 1.000000 1.000000 ");

    CGeomURL url("u");
    // Unlike the base geometry's white, a URL geometry starts black, with unit scale.
    EXPECT_EQ(url.GetAttribute("color"), "0.000000 0.000000 0.000000");
    EXPECT_EQ(url.GetAttribute("url"), "");
    EXPECT_EQ(url.GetAttribute("scale"), "1.000000 1.000000 1.000000");
}

TEST(Geometry, RandomSurfacePointsLieOnTheSurface)
{
    // A fixed seed makes the 2000 samples repeat from run to run.
    random_seed(3);
    CGeomCube cube("c", 2.0f);
    CGeomBlock block("b", 2, 4, 6);
    CGeomSphere sphere("s", 3.0f);
    CGeomCylinder cyl("y", 1.0f, 2.0f);
    CGeomCone cone("k", 1.0f, 2.0f);
    CGeomPlan plan("p", 2.0f, 4.0f);
    for (int i = 0; i < 2000; ++i) {
        Point p, n;
        cube.GetRandomSurfacePoint(p, n);
        // For a cube of edge 2, a point on a face has its largest absolute coordinate equal to 1.
        EXPECT_NEAR(std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)}), 1.0f, 1e-5f);
        block.GetRandomSurfacePoint(p, n);
        // For the 2×4×6 block, at least one coordinate must sit at its half size: 1, 2 or 3.
        EXPECT_TRUE(std::fabs(std::fabs(p.x) - 1) < 1e-5f || std::fabs(std::fabs(p.y) - 2) < 1e-5f ||
                    std::fabs(std::fabs(p.z) - 3) < 1e-5f);
        sphere.GetRandomSurfacePoint(p, n);
        EXPECT_NEAR(p.Length(), 3.0f, 1e-4f);
        EXPECT_NEAR(n.Length(), 1.0f, 1e-4f);
        cyl.GetRandomSurfacePoint(p, n);
        // The cylinder and cone are only checked to stay inside radius 1 and |y| ≤ 1, not to lie
        // exactly on the surface.
        EXPECT_LE(std::sqrt(p.x * p.x + p.z * p.z), 1.0f + 1e-5f);
        EXPECT_LE(std::fabs(p.y), 1.0f + 1e-5f);
        cone.GetRandomSurfacePoint(p, n);
        EXPECT_LE(std::fabs(p.y), 1.0f + 1e-5f);
        plan.GetRandomSurfacePoint(p, n);
        // The 2×4 plan lies in y = 0, with |x| ≤ 2 and |z| ≤ 1.
        EXPECT_EQ(p.y, 0.0f);
        EXPECT_LE(std::fabs(p.x), 2.0f);
        EXPECT_LE(std::fabs(p.z), 1.0f);
    }
}
