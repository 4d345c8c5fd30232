/*
 * Tests the finishing pass a host runs after a build: a scene with no Limit gets an automatic one
 * around its geometry, and a scene with no camera gets a fixed default camera named "cam". A table
 * of cases gives block sizes, positions and rotations with the expected Limit corners, camera eye
 * and target; each case builds a fresh scene, runs Finish and compares within 1e-4. A second test
 * checks that camera count and Limit vanish on Clear and Initialize, so finishing again adds both.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/geoms/GeomBlock.h"
#include "core/settings/Limit.h"
#include "core/Scene.h"
#include "core/solids/Solid.h"
#include "core/solids/SolidCamera.h"

namespace {

struct Placed {
    Point size; // block edges; a zero size means no geometry
    Point position;
    Point rotation;
};

struct FinishCase {
    const char* what;
    std::vector<Placed> solids;
    bool ownLimit; // a Limit from (-2, -2, -2) to (2, 2, 2) named "own"
    // min and max are the expected Limit corners; eye and target are the expected camera position
    // and target point.
    Point min, max, eye, target;
};

void ExpectNear(const Point& got, const Point& want, const char* what)
{
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-4f) << what;
}

// The finishing steps as a host runs them after a build.
void Finish(CScene& scene)
{
    // The Limit is settled before the camera: with the scene's own Limit the camera eye follows
    // that Limit's box, not the geometry.
    if (!scene.HasLimit())
        scene.AddAutomaticLimit();
    if (scene.GetCameraCount() == 0)
        scene.AddDefaultCamera();
}

} // namespace

TEST(SceneFinishing, LimitAndCameraFollowTheGeometry)
{
    // The expected numbers scale the geometry bounds by 1.8 about their centre for the automatic
    // Limit, and put the eye at centre plus twice the half extent, target at the centre. Example:
    // blocks of edge 2 at x=10 and x=0 span x from -1 to 11, centre 5, half 6; scaled gives half
    // 10.8, so -5.8 to 15.8, and eye x is 5 + 21.6 = 26.6. With the own Limit of half 2 the eye is
    // 4.
    const FinishCase cases[] = {
        {"unit box at the origin", {{Point(2, 2, 2), Point(), Point()}}, false,
         Point(-1.8f, -1.8f, -1.8f), Point(1.8f, 1.8f, 1.8f), Point(3.6f, 3.6f, 3.6f), Point()},
        {"no geometry gives the zero box", {{Point(), Point(3, 3, 3), Point()}}, false,
         Point(), Point(), Point(), Point()},
        {"rotation is not applied", {{Point(2, 1, 1), Point(), Point(0, 0, 90)}}, false,
         Point(-1.8f, -0.9f, -0.9f), Point(1.8f, 0.9f, 0.9f), Point(3.6f, 1.8f, 1.8f), Point()},
        {"boxes are moved to their solids", {{Point(2, 2, 2), Point(10, 0, 0), Point()}, {Point(2, 2, 2), Point(), Point()}},
         false, Point(-5.8f, -1.8f, -1.8f), Point(15.8f, 1.8f, 1.8f), Point(26.6f, 3.6f, 3.6f), Point(5, 0, 0)},
        {"the scene's own Limit places the camera", {{Point(2, 2, 2), Point(), Point()}}, true,
         Point(-2, -2, -2), Point(2, 2, 2), Point(4, 4, 4), Point()},
    };
    for (const FinishCase& c : cases) {
        CScene scene;
        for (const Placed& p : c.solids) {
            auto solid = std::make_unique<CSolid>("s", &scene);
            // Only a positive x size gets a block; otherwise the solid has no geometry and the
            // bounds collapse to the zero box.
            if (p.size.x > 0)
                solid->SetGeometry(std::make_unique<CGeomBlock>("g", p.size.x, p.size.y, p.size.z));
            solid->SetPosition(p.position);
            solid->SetRotation(p.rotation);
            scene.AddSolid(std::move(solid));
        }
        if (c.ownLimit) {
            auto own = std::make_unique<CLimit>();
            own->SetName("own");
            own->SetMin(Point(-2, -2, -2));
            own->SetMax(Point(2, 2, 2));
            scene.AddSetting(std::move(own));
        }
        Finish(scene);

        // Exactly one setting is expected, since Finish skips AddAutomaticLimit once HasLimit is
        // true.
        ASSERT_EQ(scene.GetSettingCount(), 1) << c.what;
        const CLimit* limit = scene.FindLimit();
        ASSERT_NE(limit, nullptr) << c.what;
        // The automatic Limit is named "limit"; it must still be collidable and opaque like the
        // expected own one.
        EXPECT_STREQ(limit->GetName(), c.ownLimit ? "own" : "limit") << c.what;
        EXPECT_EQ(limit->GetEffect(), CLimit::EFFECT_COLLIDABLE) << c.what;
        EXPECT_EQ(limit->GetStyle(), CLimit::STYLE_OPAQUE) << c.what;
        ExpectNear(limit->GetMin(), c.min, c.what);
        ExpectNear(limit->GetMax(), c.max, c.what);

        EXPECT_EQ(scene.GetCameraCount(), 1) << c.what;
        // The default camera is found by the name "cam" and must be a CSolidCamera.
        auto* camera = dynamic_cast<CSolidCamera*>(scene.FindSolid("cam"));
        ASSERT_NE(camera, nullptr) << c.what;
        EXPECT_TRUE(camera->IsFixed()) << c.what;
        ExpectNear(camera->GetPosition(), c.eye, c.what);
        ExpectNear(camera->GetTargetPointValue(), c.target, c.what);
        // The orientation is expected to be (0, 1, 0) in every case.
        ExpectNear(camera->GetOrientation(), Point(0, 1, 0), c.what);
    }
}

TEST(SceneFinishing, CamerasAreCountedUntilTheSceneStartsAgain)
{
    CScene scene;
    scene.AddSolid(std::make_unique<CSolid>("plain", &scene));
    EXPECT_EQ(scene.GetCameraCount(), 0);
    scene.AddSolid(std::make_unique<CSolidCamera>("view", &scene));
    // Only the CSolidCamera is counted; the plain solid is not.
    EXPECT_EQ(scene.GetCameraCount(), 1);
    // A scene with a camera of its own gets none added.
    Finish(scene);
    EXPECT_EQ(scene.FindSolid("cam"), nullptr);
    // The Limit is still added, since finishing treats the Limit and camera separately.
    EXPECT_TRUE(scene.HasLimit());

    scene.Clear();
    scene.Initialize();
    // Clear plus Initialize drops both the camera count and the Limit.
    EXPECT_EQ(scene.GetCameraCount(), 0);
    EXPECT_FALSE(scene.HasLimit());
    // Finishing again after a reset adds both again.
    Finish(scene);
    EXPECT_TRUE(scene.HasLimit());
    EXPECT_NE(scene.FindSolid("cam"), nullptr);
}
