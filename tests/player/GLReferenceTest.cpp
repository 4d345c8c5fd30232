// Drawing of the scenes that a host finishes with an automatic Limit and camera, and of geometry
// references.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include <GL/gl.h>

#include "core/geoms/GeomRef.h"
#include "core/Scene.h"
#include "core/solids/SolidCamera.h"
#include "player/GLCamera.h"
#include "player/GLResourceCache.h"
#include "GLSceneFixture.h"

namespace {

bool all_finite(const float* m)
{
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(m[i]))
            return false;
    return true;
}

} // namespace

TEST_F(GLRendererTest, GeomRefDrawsWithItsTargetsDrawable)
{
    for (bool referenceFirst : {true, false}) {
        scene.Clear();
        scene.Initialize();
        AddCamera();
        CSolid* copy = nullptr;
        auto addCopy = [&] { copy = AddSolid("copy", std::make_unique<CGeomRef>("copyGeom", "cube"), Point(1.5f, 0, 0)); };
        if (referenceFirst)
            addCopy();
        CSolid* original = AddSolid("original", Cube(1.0f), Point(-1.5f, 0, 0));
        if (!referenceFirst)
            addCopy();
        static_cast<CGeomRef*>(copy->GetGeometry())->SetTarget(original->GetGeometry());

        renderer->AttachScene(&scene);
        // A reference met before its target waits one frame for the target's drawable.
        Frame();
        Frame();
        EXPECT_TRUE(is_red(At(kSize / 2 - 15, kSize / 2))) << referenceFirst;
        EXPECT_TRUE(is_red(At(kSize / 2 + 15, kSize / 2))) << referenceFirst;
        EXPECT_TRUE(is_white(Centre())) << referenceFirst;
        // The reference shares the target's drawable as it is built: no records of its own, and
        // none taken again when the reference's node is made anew.
        const int records = renderer->GetResourceCache()->GetRecordCount();
        original->GetGeometry()->InvalidateRenderNodes();
        copy->SetChanged(true);
        Frame();
        Frame();
        EXPECT_EQ(renderer->GetResourceCache()->GetRecordCount(), records) << referenceFirst;
        EXPECT_TRUE(is_red(At(kSize / 2 + 15, kSize / 2))) << referenceFirst;

        // Without its target the reference draws nothing and holds nothing of it.
        scene.RemoveSolid(original);
        Frame();
        EXPECT_TRUE(is_white(At(kSize / 2 + 15, kSize / 2))) << referenceFirst;
        EXPECT_EQ(static_cast<CGeomRef*>(copy->GetGeometry())->GetTarget(), nullptr);
    }
}

TEST_F(GLRendererTest, DefaultCameraOfAnEmptySceneHasAUsableView)
{
    // No geometry: the automatic Limit is the zero box and the camera stands on its target.
    scene.AddSolid(std::make_unique<CSolid>("empty", &scene));
    scene.AddAutomaticLimit();
    scene.AddDefaultCamera();
    auto* camera = scene.FindSolid("cam");
    ASSERT_NE(camera, nullptr);
    renderer->AttachScene(&scene);
    Frame();
    auto* node = dynamic_cast<CGLCamera*>(camera->GetDrawable());
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(all_finite(node->GetView()));
    float projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    EXPECT_TRUE(all_finite(projection));
    EXPECT_TRUE(is_white(Centre()));
}
