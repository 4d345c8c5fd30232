/*
 * Tests the Windows OpenGL renderer headlessly, through the suite-wide window and renderer of the
 * GLRendererTest fixture. Each test builds its scene with AddCamera and AddSolid, hands it to
 * AttachScene, then calls Frame, which draws, checks that no OpenGL error is pending and reads the
 * pixels back. The checks then probe pixels, triangle counts, picks, light slots and the display
 * lists the resource cache shares. The renderer outlives every test, so a test that changes its
 * state either restores it or relies on TearDown, which detaches the scene and player and resets
 * the window size.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include <GL/gl.h>
#include <unistd.h>

#include "core/settings/Fog.h"
#include "core/geoms/GeomBlock.h"
#include "core/geoms/GeomCone.h"
#include "core/geoms/GeomCube.h"
#include "core/geoms/GeomCylinder.h"
#include "core/geoms/GeomPlan.h"
#include "core/geoms/GeomSphere.h"
#include "core/text/GeomText.h"
#include "core/settings/Limit.h"
#include "core/particles/ParticleEmitter.h"
#include "core/particles/ParticleSystem.h"
#include "core/Scene.h"
#include "core/solids/SolidCamera.h"
#include "core/solids/SolidDirLight.h"
#include "core/solids/SolidPointLight.h"
#include "core/solids/SolidSpotLight.h"
#include "core/events/UserEvent.h"
#include "platform/win32/HeadlessControl.h"
#include "platform/win32/Win32.h"
#include "platform/wgl/Wgl.h"
#include "platform/wgl/WglControl.h"
#include "player/GLCamera.h"
#include "player/GLDrawable.h"
#include "player/GLLight.h"
#include "player/GLResourceCache.h"
#include "player/GLSolid.h"
#include "player/ParticleRenderer.h"
#include "player/WinGLRenderer.h"
#include "player/WinView.h"
#include "GLSceneFixture.h"
#include "TextFixture.h"
#include "support/RecordingPlayer.h"

// The camera stands at (0, 0, 5) and looks at the origin, so the 2-unit cube covers the centre
// pixel while the corners show the white background set in SetUp.
TEST_F(GLRendererTest, RedCubeOnWhiteIsRedInTheMiddle)
{
    AddCamera();
    CSolid* box = AddSolid("box", Cube(2.0f), Point(0, 0, 0));
    EXPECT_EQ(renderer->AttachScene(&scene), 0);
    Frame();
    ASSERT_EQ(image.width, kSize);
    EXPECT_TRUE(is_red(Centre())) << Centre().r << " " << Centre().g << " " << Centre().b;
    EXPECT_TRUE(is_white(At(1, 1)));
    EXPECT_TRUE(is_white(At(kSize - 2, kSize - 2)));
    // Six square faces of two triangles each give the 12 triangles counted.
    EXPECT_EQ(renderer->GetTriangleCount(), 12);
    EXPECT_NE(dynamic_cast<CGLSolid*>(box->GetDrawable()), nullptr);
    EXPECT_NE(dynamic_cast<CGLCamera*>(scene.FindSolid("camera")->GetDrawable()), nullptr);

    // The background colour is the renderer's.
    renderer->SetBackColor(0x00ff00);
    // Only the background changed, so a corner now reads back as green within a rounding margin of
    // 10.
    Frame();
    const Rgb corner = At(1, 1);
    EXPECT_TRUE(corner.r < 10 && corner.g > 245 && corner.b < 10);
}

TEST_F(GLRendererTest, SolidMovesWithItsBody)
{
    AddCamera();
    CSolid* box = AddSolid("box", Cube(1.0f), Point(0, 0, 0));
    // The box is made non-fixed before the scene is attached; the test then checks that its later
    // SetPosition shows up in the next frame.
    box->SetFixed(false);
    renderer->AttachScene(&scene);
    Frame();
    EXPECT_TRUE(is_red(Centre()));
    // The 1-unit cube now spans x from 1.0 to 2.0, so the centre ray at x = 0 misses it, while a
    // pixel 16 to the right of centre still lands on it.
    box->SetPosition(Point(1.5f, 0, 0));
    Frame();
    EXPECT_TRUE(is_white(Centre()));
    EXPECT_TRUE(is_red(At(kSize / 2 + 16, kSize / 2)));
}

TEST_F(GLRendererTest, WireframeDrawsOnlyTheEdges)
{
    AddCamera();
    AddSolid("box", Cube(2.0f), Point(0, 0, 0));
    renderer->AttachScene(&scene);
    Frame();
    // The filled pixel count is the baseline that the wireframe and the restored solid mode are
    // compared with.
    const int filled = Count(is_red);
    renderer->SetSolid(false);
    Frame();
    const int edges = Count(is_red);
    EXPECT_TRUE(is_white(Centre()));
    EXPECT_GT(edges, 0);
    // Edges must cover fewer than a third of the filled area, so a pass shows the faces are no
    // longer filled and not just outlined.
    EXPECT_LT(edges * 3, filled);
    // ToggleSolid returns the new mode, 1 for filled, and the next frame must give back exactly
    // the same red pixel count.
    EXPECT_EQ(renderer->ToggleSolid(), 1);
    Frame();
    EXPECT_EQ(Count(is_red), filled);
}

TEST_F(GLRendererTest, FogColoursWhatLiesBeyondItsVisibility)
{
    struct Case {
        float visibility;
        bool fogged;
    } cases[] = {{3.0f, true}, {100.0f, false}, {0.0f, true}};
    for (const Case& c : cases) {
        // Each case starts from an emptied, re-initialised scene, so no fog or solid from the case
        // before carries over.
        scene.Clear();
        scene.Initialize();
        AddCamera();
        AddSolid("box", Cube(2.0f), Point(0, 0, 0)); // its front face lies 4 units away
        auto fog = std::make_unique<CFog>();
        fog->SetName("fog");
        fog->SetColor(Color(0, 0, 1, 1));
        fog->SetVisibility(c.visibility);
        scene.AddSetting(std::move(fog));
        EXPECT_EQ(renderer->AttachScene(&scene), 0);
        Frame();
        const Rgb centre = Centre();
        if (c.fogged)
            EXPECT_TRUE(centre.r < 10 && centre.g < 10 && centre.b > 245) << c.visibility;
        else
            EXPECT_TRUE(centre.r > 150 && centre.b < 100) << c.visibility;
        // The frame is cleared with the fog colour, not the background colour.
        const Rgb corner = At(1, 1);
        // The corner check holds in every case, including the unfogged one with visibility 100.
        EXPECT_TRUE(corner.r < 10 && corner.b > 245) << c.visibility;
    }
}

TEST_F(GLRendererTest, TransparentPrimitiveBlendsOverTheBackground)
{
    AddCamera();
    // Opacity 0.5 is the third argument of the fixture's Cube helper, which stores it in the
    // appearance.
    AddSolid("glass", Cube(2.0f, Color(1, 0, 0, 1), 0.5f), Point(0, 0, 0));
    renderer->AttachScene(&scene);
    Frame();
    // Back and front face both blend half of the red over what lies behind them.
    const Rgb c = Centre();
    // Worked numbers: half red over white gives about (255, 128, 128), and the second face halves
    // green and blue again to about 64, inside the 40 to 90 window, while red stays near 255.
    EXPECT_GT(c.r, 200);
    EXPECT_TRUE(c.g > 40 && c.g < 90) << c.g;
    EXPECT_TRUE(c.b > 40 && c.b < 90) << c.b;
}

TEST_F(GLRendererTest, PickReturnsTheFirstHitSolidWithEvents)
{
    AddCamera();
    CSolid* back = AddSolid("back", Cube(1.0f), Point(0, 0, 0), true);
    AddSolid("middle", Cube(1.0f), Point(0, 0, 1), true);
    AddSolid("front", Cube(1.0f), Point(0, 0, 2), true);
    // Shield is the nearest solid on the centre ray, yet it has no event, so it must not be
    // returned; only solids made with pickable true carry a left_click_down event.
    AddSolid("shield", Cube(0.5f), Point(0, 0, 3));     // nearest, but without events
    CSolid* aside = AddSolid("aside", Cube(0.5f), Point(-1.5f, 0, 3)); // alone, without events
    renderer->AttachScene(&scene);
    Frame();
    // Three overlapping pickable solids: the record written first wins, not the nearest.
    EXPECT_EQ(renderer->Pick(kSize / 2, kSize / 2), back);
    // GetPickedId reports the object id of the solid the last Pick returned.
    EXPECT_EQ(renderer->GetPickedId(), back->GetObjectId());
    // A pick that hits nothing returns null and also resets the picked id to 0.
    EXPECT_EQ(renderer->Pick(1, 1), nullptr);
    EXPECT_EQ(renderer->GetPickedId(), 0);
    // Aside is the only solid under this pixel, but without events it gives no pick.
    EXPECT_EQ(renderer->Pick(kSize / 2 - 24, kSize / 2), nullptr) << aside->GetName();
    // Picking leaves the frame as it was.
    Frame();
    // Picking replays lists in selection mode; this frame shows that afterwards the renderer still
    // draws and no OpenGL error is left behind.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Each kind of primitive in its own scene: picking replays its display list in selection mode.
class GLPickShapeTest : public GLRendererTest, public ::testing::WithParamInterface<int> {};

TEST_P(GLPickShapeTest, PrimitiveWithEventsIsPicked)
{
    // All four shapes are built each run, but GetParam picks the single one moved into the solid;
    // the others are destroyed when the array goes out of scope.
    std::unique_ptr<CGeom> shapes[] = {std::make_unique<CGeomSphere>("sphere", 0.5f),
                                       std::make_unique<CGeomCylinder>("cylinder", 0.5f, 1.0f),
                                       std::make_unique<CGeomCone>("cone", 0.5f, 1.0f),
                                       std::make_unique<CGeomBlock>("block", 1.0f, 1.0f, 1.0f)};
    AddCamera();
    CSolid* solid = AddSolid("shape", std::move(shapes[GetParam()]), Point(0, 0, 0), true);
    renderer->AttachScene(&scene);
    Frame();
    EXPECT_EQ(renderer->Pick(kSize / 2, kSize / 2), solid);
}

// Range(0, 4) yields 0 to 3, one instance per entry of the shapes array.
INSTANTIATE_TEST_SUITE_P(Shapes, GLPickShapeTest, ::testing::Range(0, 4));

TEST_F(GLRendererTest, ManyOverlappingPickableSolidsStillGiveAPick)
{
    AddCamera();
    CSolid* first = nullptr;
    for (int i = 0; i < 40; ++i) {
        // Solid i sits at z = -0.05 i, from 0 down to -1.95, so all 40 overlap on the centre ray
        // and each adds a hit record to the same pick.
        CSolid* s = AddSolid(std::string("s").append(std::to_string(i)).c_str(), Cube(1.0f), Point(0, 0, -0.05f * float(i)), true);
        if (!first)
            first = s;
    }
    renderer->AttachScene(&scene);
    Frame();
    // Even with 40 hits on one pixel, the pick is the first solid added, the same rule as with
    // three.
    EXPECT_EQ(renderer->Pick(kSize / 2, kSize / 2), first);
}

TEST_F(GLRendererTest, LightsColourASphere)
{
    struct Case {
        const char* what;
        int kind;
        Point direction;
        int state;
        bool lit;
    } cases[] = {
        {"point light", KIND_SOLID_POINT_LIGHT, Point(), 0, true},
        {"point light switched off", KIND_SOLID_POINT_LIGHT, Point(), 1, false},
        {"spot light aimed at the sphere", KIND_SOLID_SPOT_LIGHT, Point(0, 0, -1), 0, true},
        {"spot light aimed away", KIND_SOLID_SPOT_LIGHT, Point(0, 1, 0), 0, false},
        {"directional light from the front", KIND_SOLID_DIR_LIGHT, Point(0, 0, 1), 0, true},
    };
    for (const Case& c : cases) {
        scene.Clear();
        scene.Initialize();
        // With no ambient light and the head light at 0, the case's light is the only thing that
        // can light the sphere, so an unlit sphere reads back near black.
        scene.SetAmbientLight(0.0f);
        AddCamera()->SetHeadLight(0.0f);
        AddSolid("ball", std::make_unique<CGeomSphere>("sphere", 1.0f), Point(0, 0, 0));
        CSolidLight* light = nullptr;
        if (c.kind == KIND_SOLID_POINT_LIGHT) {
            // AddSolid's type parameter makes the light itself the solid; nullptr geometry leaves
            // it without a visible shape.
            light = AddSolid<CSolidPointLight>("light", nullptr, Point(0, 0, 4));
        } else if (c.kind == KIND_SOLID_SPOT_LIGHT) {
            auto* spot = AddSolid<CSolidSpotLight>("light", nullptr, Point(0, 0, 4));
            spot->SetDirection(c.direction);
            // With a 30 degree cut-off, aiming along (0, 1, 0) turns the cone 90 degrees off the
            // sphere, outside its reach.
            spot->SetCutOffAngle(30.0f);
            light = spot;
        } else {
            auto* sun = AddSolid<CSolidDirLight>("light", nullptr, Point(0, 0, 4));
            sun->SetDirection(c.direction);
            light = sun;
        }
        light->SetColor(Color(1, 0, 0, 1));
        light->SetState(c.state);
        EXPECT_EQ(renderer->AttachScene(&scene), 0);
        Frame();
        const Rgb centre = Centre();
        if (c.lit)
            EXPECT_TRUE(centre.r > 150 && centre.g < 30 && centre.b < 30) << c.what << " " << centre.r;
        else
            EXPECT_TRUE(centre.r < 30 && centre.g < 30 && centre.b < 30) << c.what << " " << centre.r;
        // The camera's head light holds GL_LIGHT0, so the light takes the next one while it is on.
        auto* node = dynamic_cast<CGLLight*>(light->GetDrawable());
        ASSERT_NE(node, nullptr);
        // GetLight returns the OpenGL light enum the node holds, or -1 when it holds none, as when
        // the light's state is 1.
        EXPECT_EQ(node->GetLight(), c.state == 0 ? GL_LIGHT1 : -1) << c.what;
    }
}

TEST_F(GLRendererTest, LightStateSwitchesItsOpenGLLight)
{
    AddCamera();
    auto* light = AddSolid<CSolidPointLight>("light", nullptr, Point(0, 0, 4));
    renderer->AttachScene(&scene);
    Frame();
    auto* node = dynamic_cast<CGLLight*>(light->GetDrawable());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetLight(), GL_LIGHT1);
    light->SetState(1);
    // Each state change is paired with SetChanged(true) before the frame that is expected to show
    // it.
    light->SetChanged(true);
    Frame();
    EXPECT_EQ(node->GetLight(), -1);
    // Switching the light off must also disable the OpenGL light it held, not just forget its
    // slot.
    EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
    light->SetState(0);
    light->SetChanged(true);
    Frame();
    EXPECT_EQ(node->GetLight(), GL_LIGHT1);
    // A deleted light gives its OpenGL light back.
    scene.RemoveSolid(light);
    // No frame is drawn after the removal: RemoveSolid alone is expected to disable GL_LIGHT1.
    EXPECT_FALSE(glIsEnabled(GL_LIGHT1));
}

TEST_F(GLRendererTest, AllLightsInUseLeaveAFurtherLightDark)
{
    AddCamera();
    // GL_MAX_LIGHTS is the driver's slot count, so the test fits whatever the headless context
    // reports.
    GLint maxLights = 0;
    glGetIntegerv(GL_MAX_LIGHTS, &maxLights);
    CSolidLight* last = nullptr;
    for (int i = 0; i < maxLights; ++i)
        last = AddSolid<CSolidPointLight>(std::string("l").append(std::to_string(i)).c_str(), nullptr, Point(0, 0, 4));
    renderer->AttachScene(&scene);
    Frame();
    auto* node = dynamic_cast<CGLLight*>(last->GetDrawable());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetLight(), -1);
}

TEST_F(GLRendererTest, SpotParametersStayInOpenGLsRange)
{
    // Worked numbers from these checks: the cut-off is half the angle (90 gives 45, 360 gives
    // 180), and a half above 90 that is not 180, such as 150 from 300, is clamped to 90, OpenGL's
    // range apart from 180.
    EXPECT_FLOAT_EQ(CGLLight::SpotCutOff(90.0f), 45.0f);
    // The exponent scales the rate by 128 (0.5 gives 64) and is capped at 128, as 3.0 shows;
    // shininess is capped at 128 the same way.
    EXPECT_FLOAT_EQ(CGLLight::SpotExponent(0.5f), 64.0f);
    EXPECT_FLOAT_EQ(CGLLight::SpotCutOff(360.0f), 180.0f);
    EXPECT_FLOAT_EQ(CGLLight::SpotCutOff(300.0f), 90.0f);
    EXPECT_FLOAT_EQ(CGLLight::SpotCutOff(-10.0f), 0.0f);
    EXPECT_FLOAT_EQ(CGLLight::SpotExponent(3.0f), 128.0f);
    EXPECT_FLOAT_EQ(CGLResourceCache::ClampShininess(163.0f), 128.0f);

    AddCamera();
    auto* spot = AddSolid<CSolidSpotLight>("spot", nullptr, Point(0, 0, 4));
    // Out-of-range values on a real light must still draw a frame that Frame finds free of OpenGL
    // errors.
    spot->SetCutOffAngle(400.0f);
    spot->SetDropOffRate(7.0f);
    renderer->AttachScene(&scene);
    Frame();
}

TEST_F(GLRendererTest, ParticlesAreDrawnAsSquares)
{
    AddCamera();
    // A black background makes the white particle squares the only bright pixels.
    renderer->SetBackColor(0x000000);
    CSolid* fountain = AddSolid("fountain", nullptr, Point(0, 0, 0));
    auto system = std::make_unique<CParticleSystem>("sparks");
    system->SetEmission(1000);
    system->SetLifeSpan(10000);
    // Zero speed keeps every particle at the origin with a fixed size, so the squares pile up on
    // the centre pixel.
    system->SetSpeed(0.0f);
    system->SetInitialSize(0.5f);
    system->SetEndSize(0.5f);
    system->SetParticleBlending("transparent");
    fountain->AddParticleSystem(std::move(system));
    renderer->AttachScene(&scene);
    renderer->SetAnimation(true);
    Frame();
    // The headless clock is moved forward by 100 between frames so the system emits particles
    // before the second frame.
    headless_advance_clock(100);
    Frame();
    auto* particles = renderer->GetGLParticleRenderer();
    ASSERT_NE(particles, nullptr);
    ASSERT_EQ(particles->GetEmitterCount(), 1);
    const int alive = particles->GetEmitter(0)->GetParticleCount();
    EXPECT_GT(alive, 50);
    // Each particle is drawn as one square of two triangles, and nothing else in this scene adds
    // triangles.
    EXPECT_EQ(renderer->GetTriangleCount(), 2 * alive);
    EXPECT_TRUE(is_white(Centre()));
    // Each square is 2 x 0.5 wide at the distance 5 of a 5-unit-high view: about a fifth of it.
    EXPECT_TRUE(is_white(At(kSize / 2 + 4, kSize / 2 - 4)));
    EXPECT_EQ(At(kSize / 2 + 12, kSize / 2).r, 0);
    EXPECT_EQ(At(1, 1).r, 0);
}

TEST_F(GLRendererTest, TextIsDrawn)
{
    TextFixture fonts;
    AddCamera();
    std::unique_ptr<CGeomText> text = fonts.Make("label", "H", 3.0f, 0.0f);
    text->SetColor(1, 0, 0);
    ASSERT_NE(text->GetTextMesh(), nullptr);
    // The cap count is read from the mesh before ownership of the text moves into the solid.
    const int caps = text->GetTextMesh()->GetCapTriangles().TriangleCount();
    CSolid* label = AddSolid("label", std::move(text), Point(0, 0, 0));
    renderer->AttachScene(&scene);
    Frame();
    EXPECT_GT(caps, 0);
    // With thickness 0 the solid draws the one cap and no side walls.
    EXPECT_EQ(label->GetTriangleCount(), caps);
    EXPECT_GT(Count(is_red), 100);

    // With a thickness: both caps and the side walls; seen from behind, still lit.
    auto* geometry = static_cast<CGeomText*>(label->GetGeometry());
    geometry->SetThickness(0.2f);
    // After the thickness change the mesh is rebuilt and the drawable deleted, so the next frame
    // builds a new one from the new mesh.
    geometry->Rebuild();
    label->DeleteDrawable();
    CSolid* camera = scene.FindSolid("camera");
    camera->SetPosition(Point(0, 0, -5));
    // The camera moves behind the text and loses its drawable too, so the next frame uses the new
    // position.
    camera->DeleteDrawable();
    Frame();
    const int sides = geometry->GetTextMesh()->GetSideTriangles().TriangleCount();
    EXPECT_GT(sides, 0);
    // A thick label draws two caps plus the side walls.
    EXPECT_EQ(label->GetTriangleCount(), 2 * caps + sides);
    EXPECT_GT(Count(is_red), 100);
}

TEST_F(GLRendererTest, ViewportAndAspectFollowTheWindow)
{
    AddCamera();
    AddSolid("box", Cube(2.0f), Point(0, 0, 0));
    renderer->AttachScene(&scene);
    Frame();
    MoveWindow(window, 0, 0, 32, 48, TRUE);
    Frame();
    ASSERT_EQ(image.width, 32);
    ASSERT_EQ(image.height, 48);
    EXPECT_TRUE(is_red(Centre()));
    EXPECT_TRUE(is_white(At(1, 1)));
    const float* p = renderer->GetProjection();
    // For a perspective matrix p[0] is the x scale and p[5] the y scale, and their ratio p[5] /
    // p[0] is the aspect, width over height, here 32 / 48, about 0.667.
    EXPECT_NEAR(p[5] / p[0], 32.0 / 48.0, 1e-4);

    // A window without height draws nothing and raises no error.
    MoveWindow(window, 0, 0, 32, 0, TRUE);
    // Zero height is drawn twice in a row, and both calls must succeed without leaving an OpenGL
    // error.
    EXPECT_EQ(renderer->DrawFrame(), 0);
    EXPECT_EQ(renderer->DrawFrame(), 0);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(std::isfinite(renderer->GetProjection()[i]));
}

TEST_F(GLRendererTest, LimitOfNoSizeAndMissingLimitStillProject)
{
    // The same box is drawn once with no limit setting and once with a limit that has only its
    // effect set.
    for (bool withLimit : {false, true}) {
        scene.Clear();
        scene.Initialize();
        AddCamera();
        AddSolid("box", Cube(2.0f), Point(0, 0, 0));
        if (withLimit) {
            auto limit = std::make_unique<CLimit>();
            limit->SetEffect("none");
            scene.AddSetting(std::move(limit));
        }
        renderer->AttachScene(&scene);
        Frame();
        EXPECT_TRUE(is_red(Centre())) << withLimit;
    }
}

TEST_F(GLRendererTest, NothingHappensWithoutACurrentContext)
{
    AddCamera();
    CSolid* box = AddSolid("box", Cube(2.0f), Point(0, 0, 0), true);
    wglMakeCurrent(nullptr, nullptr);
    // Forcing wglMakeCurrent to fail keeps the context from being restored, so every call that
    // needs it must refuse.
    wgl_set_make_current_failure(true);
    EXPECT_EQ(renderer->AttachScene(&scene), 1);
    EXPECT_EQ(renderer->DrawFrame(), 1);
    EXPECT_EQ(renderer->Pick(kSize / 2, kSize / 2), nullptr);
    // Attaching a node without a context leaves the solid with no drawable rather than a
    // half-built one.
    renderer->AttachNode(box);
    EXPECT_EQ(box->GetDrawable(), nullptr);
    wgl_set_make_current_failure(false);
    // Once the context can be made current again, the same scene attaches, draws and picks as
    // usual.
    EXPECT_EQ(renderer->AttachScene(&scene), 0);
    Frame();
    EXPECT_TRUE(is_red(Centre()));
    EXPECT_EQ(renderer->Pick(kSize / 2, kSize / 2), box);
}

namespace {

// A page whose scripts ask for a frame, as the plug-in does when animation is off.
class RedrawingPlayer : public RecordingPlayer {
public:
    // Skips empty scripts; otherwise records whether the renderer reports drawing while the script
    // runs, then asks for a frame from inside it and keeps the result.
    std::int32_t ExecScript(const std::string& text) override
    {
        if (!text.empty() && renderer) {
            drawingSeen = drawingSeen || renderer->IsDrawing();
            innerResult = renderer->DrawFrame();
            ++innerFrames;
        }
        return RecordingPlayer::ExecScript(text);
    }
    CWinGLRenderer* renderer = nullptr;
    bool drawingSeen = false;
    // Stays at -1 until a script has asked for a frame.
    int innerResult = -1;
    int innerFrames = 0;
};

} // namespace

TEST_F(GLRendererTest, AScriptOfAFrameDoesNotNestAnotherFrame)
{
    RedrawingPlayer player;
    player.renderer = renderer;
    renderer->SetPlayer(&player);
    scene.SetOnLoad("redraw()");
    // The onload script is marked pending, so the renderer runs it while drawing the first frame.
    scene.SetOnLoadPending(true);
    AddCamera();
    AddSolid("box", Cube(2.0f), Point(0, 0, 0));
    renderer->AttachScene(&scene);
    Frame();
    // Exactly one script asked for a frame, and the drawing flag was set when it did.
    EXPECT_EQ(player.innerFrames, 1);
    EXPECT_TRUE(player.drawingSeen);
    // The frame asked for by the script still returns 0, and the outer frame draws the box as
    // usual.
    EXPECT_EQ(player.innerResult, 0);
    EXPECT_TRUE(is_red(Centre()));
    EXPECT_FALSE(renderer->IsDrawing());
    // The player is local to this test, while the renderer lives for the whole suite, so the
    // pointer is cleared before the player is destroyed.
    renderer->SetPlayer(nullptr);
}

TEST_F(GLRendererTest, RemovedCameraIsForgotten)
{
    CSolidCamera* camera = AddCamera();
    AddSolid("box", Cube(2.0f), Point(0, 0, 0));
    renderer->AttachScene(&scene);
    Frame();
    ASSERT_EQ(renderer->GetCamera(), camera);
    scene.RemoveSolid(camera);
    // A call that would use the camera after its removal must find none rather than the removed
    // solid.
    renderer->SetZoom(2.0f);
    EXPECT_EQ(renderer->GetCamera(), nullptr);
    Frame();
    // A new camera takes over.
    CSolidCamera* next = AddCamera(Point(0, 0, 6));
    Frame();
    EXPECT_EQ(renderer->GetCamera(), next);
}

TEST_F(GLRendererTest, EveryKindOfElementDrawsWithoutError)
{
    TextFixture fonts;
    // An own renderer keeps ReleaseDrawables away from the suite's shared renderer, which later
    // tests still use.
    std::unique_ptr<CWinGLRenderer> own = OwnRenderer();
    AddCamera()->SetDirection(Point(0, 0, -1));
    AddSolid("cube", Cube(0.5f), Point(-1, 1, 0));
    AddSolid("block", std::make_unique<CGeomBlock>("block", 0.5f, 0.2f, 0.3f), Point(0, 1, 0));
    AddSolid("sphere", std::make_unique<CGeomSphere>("sphere", 0.3f), Point(1, 1, 0));
    AddSolid("cone", std::make_unique<CGeomCone>("cone", 0.3f, 0.6f), Point(-1, 0, 0));
    AddSolid("cylinder", std::make_unique<CGeomCylinder>("cylinder", 0.3f, 0.6f), Point(0, 0, 0));
    AddSolid("plan", std::make_unique<CGeomPlan>("plan", 0.5f, 0.5f), Point(1, 0, 0));
    AddSolid("text", fonts.Make("text", "Vantri", 0.3f, 0.2f), Point(0, -1, 0));
    // A text geometry built with no mesh must draw without error.
    AddSolid("empty text", std::make_unique<CGeomText>("no mesh"), Point(1, -1, 0));
    auto* spot = AddSolid<CSolidSpotLight>("spot", Cube(0.1f), Point(0, 2, 2));
    spot->SetDirection(Point(0, -1, -1));
    AddSolid<CSolidDirLight>("sun", nullptr, Point(0, 0, 0));
    AddSolid<CSolidPointLight>("lamp", std::make_unique<CGeomSphere>("bulb", 0.1f), Point(2, 2, 2))->SetFixed(false);
    const char* renderings[] = {"point", "line", "billboard"};
    CSolid* emitters = AddSolid("emitters", nullptr, Point(0, 0, 0));
    for (const char* rendering : renderings) {
        auto system = std::make_unique<CParticleSystem>(rendering);
        system->SetParticleRendering(rendering);
        system->SetSpeed(0.001f);
        emitters->AddParticleSystem(std::move(system));
    }
    auto fog = std::make_unique<CFog>();
    fog->SetVisibility(50.0f);
    scene.AddSetting(std::move(fog));
    auto limit = std::make_unique<CLimit>();
    limit->SetMin(Point(-5, -5, -5));
    limit->SetMax(Point(5, 5, 5));
    limit->SetEffect("none");
    scene.AddSetting(std::move(limit));
    renderer->AttachScene(&scene);
    renderer->SetAnimation(true);
    // Five animated frames 40 apart on the headless clock let the three particle systems emit.
    for (int i = 0; i < 5; ++i) {
        Frame();
        headless_advance_clock(40);
    }
    // One wireframe frame puts every kind of element through the line mode too.
    renderer->SetSolid(false);
    Frame();
    EXPECT_EQ(renderer->GetGLParticleRenderer()->GetEmitterCount(), 3);
    EXPECT_GT(renderer->GetTriangleCount(), 12 + 12 + 2);
    // No solid here carries an event, so even a centre pixel covered by the cylinder gives no
    // pick.
    EXPECT_EQ(renderer->Pick(kSize / 2, kSize / 2), nullptr);

    // The renderer lets go of everything; the scene's solids outlive it.
    renderer->ReleaseDrawables();
    // After ReleaseDrawables the renderer has no resource cache and the solids hold no drawables,
    // yet the scene itself is left intact.
    EXPECT_EQ(renderer->GetResourceCache(), nullptr);
    EXPECT_EQ(scene.FindSolid("cube")->GetDrawable(), nullptr);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLRendererTest, SolidsOutlivingTheRendererGiveNothingBack)
{
    std::unique_ptr<CWinGLRenderer> own = OwnRenderer();
    AddCamera();
    AddSolid("box", Cube(2.0f), Point(0, 0, 0));
    AddSolid<CSolidPointLight>("light", nullptr, Point(0, 0, 4));
    renderer->AttachScene(&scene);
    Frame();
    EXPECT_TRUE(is_red(Centre()));
    own.reset();
    // The fixture pointer is cleared so nothing later in the test uses the destroyed renderer.
    renderer = nullptr;
    scene.Clear(); // nodes and drawables go after their context (ASan watches)
}

TEST_F(GLRendererTest, AttachingAgainRestartsTheRecords)
{
    AddCamera();
    AddSolid("a", Cube(1.0f), Point(-1, 0, 0));
    AddSolid("b", std::make_unique<CGeomSphere>("s", 0.5f), Point(1, 0, 0));
    renderer->AttachScene(&scene);
    Frame();
    // The record count after the first attach is the baseline for the second.
    const int records = renderer->GetResourceCache()->GetRecordCount();
    // Attaching the same scene again replaces every node; the old drawables must not take records
    // of the new ones with them.
    renderer->AttachScene(&scene);
    Frame();
    // A second attach must end with the same count, so records are neither duplicated nor lost,
    // and the left cube at -9 pixels still draws red.
    EXPECT_EQ(renderer->GetResourceCache()->GetRecordCount(), records);
    EXPECT_TRUE(is_red(At(kSize / 2 - 9, kSize / 2)));
}

TEST_F(GLRendererTest, EqualPrimitivesShareOneGeometryList)
{
    AddCamera();
    CSolid* a = AddSolid("a", Cube(1.0f), Point(-1, 0, 0));
    CSolid* b = AddSolid("b", std::make_unique<CGeomBlock>("block", 1.0f, 1.0f, 1.0f), Point(1, 0, 0)); // a block of the cube's extents
    CSolid* c = AddSolid("c", Cube(0.5f), Point(0, 1, 0));
    AddSolid("d", std::make_unique<CGeomSphere>("s", 0.5f), Point(0, -1, 0));
    AddSolid("e", std::make_unique<CGeomSphere>("s", 0.5f), Point(0, -2, 0));
    renderer->AttachScene(&scene);
    Frame();
    CGLResourceCache* cache = renderer->GetResourceCache();
    // Returns the geometry list of a solid's first record in the cache; GetRecordLists fills the
    // material and list arguments by reference.
    auto geometry = [&](CSolid* solid) {
        unsigned material = 0, list = 0;
        auto* drawable = dynamic_cast<CGLDrawable*>(solid->GetDrawable()->GetAttached());
        EXPECT_TRUE(drawable && cache->GetRecordLists(drawable->GetFirstRecord(), material, list));
        return list;
    };
    const unsigned shared = geometry(a);
    EXPECT_NE(shared, 0u);
    EXPECT_EQ(geometry(b), shared);
    EXPECT_NE(geometry(c), shared);
    EXPECT_EQ(geometry(scene.FindSolid("d")), geometry(scene.FindSolid("e")));
    // Three shared geometries: the unit cube and the equal block, the half-size cube, and the two
    // equal spheres.
    EXPECT_EQ(cache->GetSharedGeometryCount(), 3);

    // The list stays while one of its solids does, and goes with the last one.
    scene.RemoveSolid(a);
    Frame();
    // The list survives while b still uses it.
    EXPECT_TRUE(glIsList(shared));
    EXPECT_FALSE(is_white(At(kSize / 2 + 9, kSize / 2))); // b is still drawn
    scene.RemoveSolid(b);
    Frame();
    EXPECT_FALSE(glIsList(shared));
    // Removing b frees the last use, so the list is deleted and the shared count drops from 3 to
    // 2.
    EXPECT_EQ(cache->GetSharedGeometryCount(), 2);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLRendererTest, EqualAppearancesShareOneMaterialList)
{
    AddCamera();
    CSolid* a = AddSolid("a", Cube(1.0f), Point(-1, 0, 0));
    CSolid* b = AddSolid("b", Cube(1.0f), Point(1, 0, 0));
    CSolid* c = AddSolid("c", Cube(1.0f, Color(0, 0, 1, 1)), Point(0, 1, 0));
    auto sphere = std::make_unique<CGeomSphere>("s", 0.5f);
    CAppearance red;
    red.m_color = Color(1, 0, 0, 1);
    sphere->SetAppearance(red);
    CSolid* d = AddSolid("d", std::move(sphere), Point(0, -1, 0));
    renderer->AttachScene(&scene);
    Frame();
    CGLResourceCache* cache = renderer->GetResourceCache();
    auto record = [&](CSolid* solid) {
        auto* drawable = dynamic_cast<CGLDrawable*>(solid->GetDrawable()->GetAttached());
        return drawable ? drawable->GetFirstRecord() : -1;
    };
    auto material = [&](CSolid* solid) {
        unsigned list = 0, geometry = 0;
        // Here the material list is the first out argument, the same order as in the geometry
        // lambda of the previous test.
        EXPECT_TRUE(cache->GetRecordLists(record(solid), list, geometry));
        return list;
    };
    // The sphere draws other geometry with the cubes' material.
    const unsigned redList = material(a);
    EXPECT_NE(redList, 0u);
    EXPECT_EQ(material(b), redList);
    EXPECT_EQ(material(d), redList);
    EXPECT_NE(material(c), redList);
    // Two materials are shared: red, used by a, b and d, and blue, used by c.
    EXPECT_EQ(cache->GetSharedMaterialCount(), 2);

    // A record given another appearance takes that one's list; the others keep theirs.
    CAppearance blue;
    blue.m_color = Color(0, 0, 1, 1);
    // Rebuilding a's material list as blue moves only that record to c's list; b and d keep the
    // red one.
    cache->BuildMaterialList(record(a), blue, nullptr);
    EXPECT_EQ(material(a), material(c));
    EXPECT_EQ(material(b), redList);
    Frame();
    EXPECT_TRUE(is_red(At(kSize / 2 + 9, kSize / 2))); // b is still drawn red
    EXPECT_FALSE(is_red(At(kSize / 2 - 9, kSize / 2)));

    // The list goes with the last record that uses it.
    scene.RemoveSolid(b);
    Frame();
    // Red remains in use by d, so the list survives b's removal.
    EXPECT_TRUE(glIsList(redList));
    scene.RemoveSolid(d);
    Frame();
    EXPECT_FALSE(glIsList(redList));
    // After d goes, only the blue list, used by a and c, remains.
    EXPECT_EQ(cache->GetSharedMaterialCount(), 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLRendererTest, PaletteFormatGetsAPalette)
{
    PIXELFORMATDESCRIPTOR palette{};
    palette.nSize = 40;
    palette.nVersion = 1;
    palette.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER | PFD_NEED_PALETTE;
    palette.iPixelType = PFD_TYPE_RGBA;
    palette.cColorBits = 8;
    palette.cRedBits = 3;
    palette.cGreenBits = 3;
    palette.cGreenShift = 3;
    palette.cBlueBits = 2;
    palette.cBlueShift = 6;
    palette.cDepthBits = 16;
    // The headless layer offers only this 8-bit palette format, so Init has to choose it.
    wgl_set_pixel_formats({palette});
    HWND other = CreateWindow("GLRendererTest", "", WS_VISIBLE, 0, 0, kSize, kSize, nullptr, nullptr, nullptr, nullptr);
    CWinGLRenderer paletted;
    ASSERT_EQ(paletted.Init(other, 0, 0, kSize, kSize), 0);
    ASSERT_NE(paletted.GetLogPalette(), nullptr);
    EXPECT_NE(paletted.GetPalette(), nullptr);
    // 256 entries are one per value of the 8 colour bits.
    EXPECT_EQ(paletted.GetLogPalette()->palNumEntries, 256);
    EXPECT_EQ(paletted.GetLogPalette()->palPalEntry[173].peGreen, 192);
    PIXELFORMATDESCRIPTOR chosen{};
    paletted.GetPixelFormatDescriptor(&chosen);
    EXPECT_EQ(chosen.cColorBits, 8);
    // The palette must also be selected into the renderer's device context.
    EXPECT_EQ(GetCurrentObject(paletted.GetDeviceContext(), OBJ_PAL), paletted.GetPalette());
    // Restores the display's formats here, before the window is destroyed; TearDown does the same.
    wgl_use_display_pixel_formats();
    DestroyWindow(other);
}

TEST_F(GLRendererTest, TrueColourNeedsNoPaletteAndNoFormatMeansNoContext)
{
    EXPECT_EQ(renderer->GetPalette(), nullptr);
    PIXELFORMATDESCRIPTOR chosen{};
    renderer->GetPixelFormatDescriptor(&chosen);
    EXPECT_GE(chosen.cColorBits, 24);

    PIXELFORMATDESCRIPTOR single{};
    single.nSize = 40;
    single.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    single.iPixelType = PFD_TYPE_RGBA;
    single.cColorBits = 24;
    // The only format offered lacks double buffering, and Init is then expected to return 1 with
    // no context.
    wgl_set_pixel_formats({single});
    HWND other = CreateWindow("GLRendererTest", "", WS_VISIBLE, 0, 0, kSize, kSize, nullptr, nullptr, nullptr, nullptr);
    CWinGLRenderer none;
    EXPECT_EQ(none.Init(other, 0, 0, kSize, kSize), 1);
    // A renderer that failed Init refuses both drawing and attaching by returning 1.
    EXPECT_EQ(none.DrawFrame(), 1);
    EXPECT_EQ(none.AttachScene(&scene), 1);
    DestroyWindow(other);
}

TEST_F(GLRendererTest, WindowViewGetsARendererAndSnapshotsAreWritten)
{
    RecordingPlayer player;
    HWND other = CreateWindow("GLRendererTest", "", WS_VISIBLE, 0, 0, kSize, kSize, nullptr, nullptr, nullptr, nullptr);
    auto view = std::make_unique<CWinView>();
    view->SetPlayer(&player);
    WindowRecord record;
    record.window = other;
    record.width = kSize;
    record.height = kSize;
    // Giving the view a window record makes it create its own renderer, which can draw at once.
    view->SetWindow(&record);
    ASSERT_NE(view->GetRenderer(), nullptr);
    EXPECT_EQ(view->GetRenderer()->DrawFrame(), 0);
    // The view is released before its window is destroyed.
    view.reset();
    DestroyWindow(other);

    AddCamera();
    AddSolid("box", Cube(2.0f), Point(0, 0, 0));
    renderer->AttachScene(&scene);
    Frame();
    char folder[] = "/tmp/vt_render_XXXXXX";
    // mkdtemp replaces the XXXXXX in place and creates the folder, so the path below is unique.
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/frame.png";
    EXPECT_TRUE(renderer->WriteSnapshot(path));
    EXPECT_EQ(access(path.c_str(), F_OK), 0);
    // The snapshot and its folder are removed so the test leaves no files.
    unlink(path.c_str());
    rmdir(folder);
}

TEST_F(GLRendererTest, ExaminerSpinTurnsTheCameraAboutItsTarget)
{
    CSolidCamera* camera = AddCamera();
    AddSolid("box", Cube(1.0f), Point(0, 0, 0));
    renderer->AttachScene(&scene);
    Frame();
    // A horizontal drag gives only a spin about the Y axis.
    renderer->SetSpin(0.0f, 90.0f);
    Frame();
    // The spin is reset after each frame that uses it, so later frames do not keep turning the
    // camera.
    renderer->SetSpin(0.0f, 0.0f);
    Point eye = camera->GetPosition();
    EXPECT_NEAR(std::fabs(eye.x), 5.0f, 1e-3f);
    EXPECT_NEAR(eye.y, 0.0f, 1e-3f);
    EXPECT_NEAR(eye.z, 0.0f, 1e-3f);
    EXPECT_TRUE(is_red(Centre())); // still looking at the target
    Frame();
    // With a zero spin the eye stays within 1e-4 of where it was.
    EXPECT_NEAR(camera->GetPosition().Distance(eye), 0.0f, 1e-4f); // no spin, no turn

    // A camera that follows a target solid ignores the spin.
    CSolid* target = AddSolid("target", Cube(1.0f), Point(1, 0, 0));
    // A camera that has a target solid keeps its eye in place under a spin of 30 and 30, and still
    // faces red.
    camera->SetTarget(target);
    renderer->SetSpin(30.0f, 30.0f);
    Frame();
    renderer->SetSpin(0.0f, 0.0f);
    EXPECT_NEAR(camera->GetPosition().Distance(eye), 0.0f, 1e-4f);
    EXPECT_TRUE(is_red(Centre()));
}
