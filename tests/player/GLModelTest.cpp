/*
 * Tests how the OpenGL renderer draws QEM models and the textures, environment maps, particles and
 * work limits that go with them. Each test writes a model in memory with CQemWriter, reads it with
 * the fixture's Load and binds it to a solid through a CGeomURL with AddModel. It then attaches
 * the scene, draws a frame, and samples pixels or asks the resource cache and drawables what they
 * hold. The fixture keeps every reader in models, so the solids' shared pointers and the raw
 * pointers the tests pass around refer to live readers.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/particles/DeformerSinus.h"
#include "core/geoms/EnvMap.h"
#include "core/geoms/GeomURL.h"
#include "core/particles/ParticleEmitter.h"
#include "core/particles/ParticleSystem.h"
#include "core/RenderNode.h"
#include "math/Texture.h"
#include "geometry/images/ImageCache.h"
#include "geometry/model/QEMReader.h"
#include "player/GLDrawable.h"
#include "player/GLResourceCache.h"
#include "player/ParticleRenderer.h"
#include "GLSceneFixture.h"
#include "support/BudgetFixtures.h"
#include "support/JpegMaker.h"
#include "support/ModelFixtures.h"
#include "support/QemWriter.h"

namespace {

using Vec = CQemWriter::Vec;
using Entry = CQemWriter::MaterialEntry;

// A material of a MATL chunk lit only by its diffuse colour.
Entry diffuse(unsigned char r, unsigned char g, unsigned char b, unsigned char alpha = 255)
{
    // Eleven bytes: three zeros, the diffuse red, green and blue, four zeros and the alpha last.
    Entry e;
    e.bytes = {0, 0, 0, r, g, b, 0, 0, 0, 0, alpha};
    return e;
}

// A strip of n unit squares side by side in the z = 0 plane, centred on the origin, two triangles
// each, with texture coordinates over the whole strip.
void strip(int n, std::vector<Vec>& points, std::vector<std::array<int, 3>>& triangles,
           std::vector<std::array<int, 3>>& corners, std::vector<std::array<float, 2>>& coords)
{
    // Each point's texture coordinate is its x before the shift divided by n, and its y before the
    // shift: for n = 3 a point at x = 3 moves to 1.5 and gets u = 1.
    grid_mesh(n, 1, points, triangles);
    for (Vec& p : points) {
        p.x -= float(n) * 0.5f;
        p.y -= 0.5f;
        coords.push_back({(p.x + float(n) * 0.5f) / float(n), p.y + 0.5f});
    }
    // One texture coordinate per point, so a triangle's UV corners are its vertex indices.
    corners = triangles;
}

class GLModelTest : public GLRendererTest {
protected:
    // A reader of the model file, kept for the test.
    CQEMReader* Load(const std::vector<unsigned char>& file)
    {
        // The reader is stored before loading, so it stays alive even when LoadMemory fails; a
        // failure is reported with GetError.
        models.push_back(std::make_shared<CQEMReader>(256));
        EXPECT_EQ(models.back()->LoadMemory(file.data(), file.size()), 0) << models.back()->GetError();
        return models.back().get();
    }

    // A solid at the origin with a GeomURL bound to the model.
    CSolid* AddModel(CQEMReader* model, int group = -1, const char* shapeName = nullptr, float size = 1.0f)
    {
        auto geometry = std::make_unique<CGeomURL>("model");
        geometry->SetGroup(group);
        geometry->SetShapeName(shapeName);
        geometry->SetScale(Point(size, size, size));
        CGeomURL* raw = geometry.get();
        // The geometry is moved into the solid first; raw still points at it for SetModel.
        CSolid* solid = AddSolid("solid", std::move(geometry), Point(0, 0, 0));
        // Only a reader held in models is bound, since the GeomURL takes the shared pointer; for
        // any other pointer SetModel is not called.
        for (const std::shared_ptr<CQEMReader>& held : models)
            if (held.get() == model)
                raw->SetModel(held);
        return solid;
    }

    std::vector<std::shared_ptr<CQEMReader>> models;
};

} // namespace

TEST_F(GLModelTest, TexturedModelShowsItsImage)
{
    std::vector<Vec> points;
    std::vector<std::array<int, 3>> triangles, corners;
    std::vector<std::array<float, 2>> coords;
    strip(1, points, triangles, corners, coords);
    Entry green = diffuse(255, 255, 255);
    green.width = 4;
    green.height = 4;
    green.jpeg = jpeg_make_solid(4, 4, {0, 200, 0});
    CQemWriter w;
    // One group with one shape whose single white material carries a 4×4 green JPEG; the centre
    // pixel must come out as that green.
    w.Grou(1).Shap().Matl({green}).Uvfa(corners, coords).Itrs(points, triangles).ShapEnd().GrouEnd().Eof();
    CQEMReader* model = Load(w.Finish());
    AddCamera(Point(0, 0, 2));
    CSolid* solid = AddModel(model);
    renderer->AttachScene(&scene);
    Frame();
    const Rgb c = Centre();
    EXPECT_TRUE(c.r < 30 && c.g > 170 && c.b < 30) << c.r << " " << c.g << " " << c.b;
    EXPECT_EQ(solid->GetTriangleCount(), 2);
    // The renderer reports the very reader bound to the solid, and the one textured material makes
    // one cache texture.
    EXPECT_EQ(renderer->GetSolidModel(solid), model);
    EXPECT_EQ(renderer->GetResourceCache()->GetTextureCount(), 1);
}

TEST_F(GLModelTest, EachMaterialOfAShapeDrawsItsOwnTriangles)
{
    std::vector<Vec> points;
    std::vector<std::array<int, 3>> triangles, corners;
    std::vector<std::array<float, 2>> coords;
    strip(3, points, triangles, corners, coords);
    CQemWriter w;
    w.Grou(1).Shap().Matl({diffuse(255, 0, 0), diffuse(0, 255, 0), diffuse(0, 0, 255)}).Itrs(points, triangles);
    // Mafa gives one material index per triangle, two triangles per square, so the squares are
    // red, green and blue from left to right.
    w.Mafa({0, 0, 1, 1, 2, 2}).ShapEnd().GrouEnd().Eof();
    CQEMReader* model = Load(w.Finish());
    AddCamera(Point(0, 0, 3));
    CSolid* solid = AddModel(model);
    renderer->AttachScene(&scene);
    Frame();
    // One cache record per material of the shape.
    EXPECT_EQ(renderer->GetResourceCache()->GetRecordCount(), 3);
    EXPECT_EQ(solid->GetTriangleCount(), 6);
    const int third = kSize / 5; // a square is a fifth of the view wide at distance 3, about
    const Rgb left = At(kSize / 2 - third, kSize / 2), middle = Centre(), right = At(kSize / 2 + third, kSize / 2);
    EXPECT_TRUE(left.r > 150 && left.g < 30 && left.b < 30);
    EXPECT_TRUE(middle.g > 150 && middle.r < 30 && middle.b < 30);
    EXPECT_TRUE(right.b > 150 && right.r < 30 && right.g < 30);
}

TEST_F(GLModelTest, GroupsChooseWhatIsDrawn)
{
    std::vector<Vec> points;
    std::vector<std::array<int, 3>> triangles, corners;
    std::vector<std::array<float, 2>> coords;
    strip(1, points, triangles, corners, coords);
    // Two top-level shapes: only the first belongs to a group ("0"); a named group holds a third.
    CQemWriter w;
    w.Shap().Matl({diffuse(255, 0, 0)}).Itrs(points, triangles).ShapEnd();
    w.Shap().Matl({diffuse(0, 255, 0)}).Itrs(points, triangles).ShapEnd();
    w.GrouNamed("Wheel").Shap().Matl({diffuse(0, 0, 255)}).Itrs(points, triangles).ShapEnd().GrouEnd().Eof();
    CQEMReader* model = Load(w.Finish());
    struct Case {
        int group;
        const char* name;
        int triangles;
    } cases[] = {{-1, nullptr, 4}, {0, nullptr, 2}, {-1, "Wheel", 2}, {-1, "Tyre", 0}, {7, nullptr, 0}};
    for (const Case& c : cases) {
        // The same reader serves every case; only the scene is rebuilt.
        scene.Clear();
        scene.Initialize();
        AddCamera(Point(0, 0, 3));
        CSolid* solid = AddModel(model, c.group, c.name);
        renderer->AttachScene(&scene);
        Frame();
        EXPECT_EQ(solid->GetTriangleCount(), c.triangles) << c.group << " " << (c.name ? c.name : "");
        if (c.triangles == 0) {
            EXPECT_TRUE(is_white(Centre()));
        }
    }
}

TEST_F(GLModelTest, OpaqueMaterialAfterATransparentOneIsNotBlended)
{
    std::vector<Vec> points;
    std::vector<std::array<int, 3>> triangles, corners;
    std::vector<std::array<float, 2>> coords;
    strip(2, points, triangles, corners, coords);
    CQemWriter w;
    w.Grou(1).Shap().Matl({diffuse(255, 0, 0, 128), diffuse(255, 0, 0)}).Itrs(points, triangles);
    // The left square takes the material with alpha 128, the right square the opaque one.
    w.Mafa({0, 0, 1, 1}).ShapEnd().GrouEnd().Eof();
    AddCamera(Point(0, 0, 3));
    AddModel(Load(w.Finish()));
    renderer->AttachScene(&scene);
    Frame();
    // Six pixels either side of the centre fall in the left and right squares, which meet at x =
    // 0.
    const Rgb glass = At(kSize / 2 - 6, kSize / 2), solid = At(kSize / 2 + 6, kSize / 2);
    EXPECT_GT(glass.g, 100); // half of the white behind shows
    // Low green on the right shows the opaque material, drawn after the transparent one, is not
    // blended with the white background.
    EXPECT_LT(solid.g, 30);
    EXPECT_GT(solid.r, 150);
}

TEST_F(GLModelTest, ModelTexturesArePaddedToPowersOfTwo)
{
    renderer->AttachScene(&scene);
    CGLResourceCache* cache = renderer->GetResourceCache();
    ASSERT_NE(cache, nullptr);
    struct Case {
        int width, height, decoded;
        float s, t;
    } cases[] = {{100, 60, 1, 0.78125f, 0.9375f}, {64, 64, 0, 1.0f, 1.0f}, {64, 64, 1, 1.0f, 1.0f}, {3, 5, 0, 0.75f, 0.625f}};
    std::vector<std::unique_ptr<Texture>> textures;
    for (const Case& c : cases) {
        auto texture = std::make_unique<Texture>();
        texture->width = c.width;
        texture->height = c.height;
        texture->components = 3;
        texture->decoded = c.decoded;
        // Zero-filled pixels, three bytes each.
        texture->pixels = std::shared_ptr<unsigned char[]>(new unsigned char[std::size_t(c.width * c.height * 3)]());
        float s = 0.0f, t = 0.0f;
        const unsigned name = cache->TextureForModelTexture(texture.get(), s, t);
        EXPECT_NE(name, 0u);
        EXPECT_FLOAT_EQ(s, c.s);
        EXPECT_FLOAT_EQ(t, c.t);
        GLint width = 0;
        glBindTexture(GL_TEXTURE_2D, name);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        // Expected padded widths: 64 stays 64, 100 becomes 128, 3 becomes 4.
        EXPECT_EQ(width, c.width <= 64 && c.width > 4 ? 64 : (c.width == 100 ? 128 : 4));
        // Made once per texture record.
        float s2 = 0.0f, t2 = 0.0f;
        // Asking again for the same Texture gives back the same name and the same s.
        EXPECT_EQ(cache->TextureForModelTexture(texture.get(), s2, t2), name);
        EXPECT_FLOAT_EQ(s2, c.s);
        textures.push_back(std::move(texture));
    }
    // Pixel layouts OpenGL cannot read give a texture without image.
    Texture grey;
    grey.width = 4;
    grey.height = 4;
    grey.components = 1;
    grey.pixels = std::shared_ptr<unsigned char[]>(new unsigned char[16]());
    float s = 0.0f, t = 0.0f;
    // The one-component image still gets a texture name, with s of 1, and causes no OpenGL error.
    EXPECT_NE(cache->TextureForModelTexture(&grey, s, t), 0u);
    EXPECT_FLOAT_EQ(s, 1.0f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GLModelTest, EnvironmentMapBlendsItsImageOverAPrimitive)
{
    CTempDir folder;
    const std::string path = folder.Path("env.jpg");
    ASSERT_TRUE(write_bytes(path, jpeg_make_solid(8, 8, {0, 0, 255})));
    CImageCache images;
    CImageRef image = images.Acquire("env.jpg", path);
    ASSERT_TRUE(image);
    AddCamera();
    auto cube = Cube(2.0f);
    auto map = std::make_unique<CEnvMap>();
    map->SetImage(image);
    // With transparency 1 the centre pixel is expected to be blue with little red, that is mostly
    // the map's image.
    map->SetTransparency(1.0f);
    cube->SetEnvMap(std::move(map));
    AddSolid("box", std::move(cube), Point(0, 0, 0));
    // A second solid with its own map of the same image, for the texture-sharing check.
    CSolid* twin = AddSolid("twin", Cube(0.2f), Point(2, 2, 0));
    auto twinMap = std::make_unique<CEnvMap>();
    twinMap->SetImage(image);
    twin->GetGeometry()->SetEnvMap(std::move(twinMap));
    renderer->AttachScene(&scene);
    Frame();
    const Rgb c = Centre();
    EXPECT_TRUE(c.b > 200 && c.r < 60) << c.r << " " << c.g << " " << c.b;
    // Two maps of one image share one texture.
    EXPECT_EQ(renderer->GetResourceCache()->GetTextureCount(), 1);
    // The image is this test's own: the maps give their references back before it goes.
    scene.Clear();
    renderer->AttachScene(&scene);
}

TEST_F(GLModelTest, WithoutSeparateSpecularTheHighlightIsASecondPass)
{
    // Both lighting modes must put a highlight at the centre; the second case turns separate
    // specular off.
    for (bool separate : {true, false}) {
        scene.Clear();
        scene.Initialize();
        AddCamera();
        CAppearance shiny;
        shiny.m_color = Color(1, 0, 0, 1);
        // The colour is pure red, so green at the centre can only come from a highlight.
        shiny.SetMaterial(1.0f, 0.1f, 1.0f);
        auto cube = std::make_unique<CGeomCube>("cube", 2.0f);
        cube->SetAppearance(shiny);
        AddSolid("box", std::move(cube), Point(0, 0, 0));
        renderer->GetResourceCache()->SetSeparateSpecular(separate);
        renderer->AttachScene(&scene);
        Frame();
        // The head light shines along the view: the highlight sits in the middle of the face.
        EXPECT_GT(Centre().g, 100) << separate;
    }
    // Leaves the cache in separate-specular mode, the mode the loop began with.
    renderer->GetResourceCache()->SetSeparateSpecular(true);
}

TEST_F(GLModelTest, DeformedModelIsCompiledEveryFrame)
{
    std::vector<Vec> points;
    std::vector<std::array<int, 3>> triangles, corners;
    std::vector<std::array<float, 2>> coords;
    // An 8×8 grid scaled into a unit square centred on the origin: x from 0 to 8 becomes -0.5 to
    // 0.5.
    grid_mesh(8, 8, points, triangles);
    for (Vec& p : points) {
        p.x = p.x / 8.0f - 0.5f;
        p.y = p.y / 8.0f - 0.5f;
    }
    CQemWriter w;
    w.Grou(1).Shap().Matl({diffuse(255, 0, 0)}).Itrs(points, triangles).ShapEnd().GrouEnd().Eof();
    AddCamera(Point(0, 0, 3));
    CSolid* solid = AddModel(Load(w.Finish()));
    auto wave = std::make_unique<CDeformerSinus>(&scene);
    wave->SetAmplitude(0.5f);
    // The sine deformer with amplitude 0.5 moves the vertices as the clock advances.
    solid->AddDeformer(std::move(wave));
    renderer->AttachScene(&scene);
    renderer->SetAnimation(true);
    Frame();
    // Red pixels are counted again after the clock moves by 250; a model compiled once would draw
    // the same count.
    const int before = Count(is_red);
    headless_advance_clock(250);
    Frame();
    // Deforming keeps all 8·8·2 = 128 triangles.
    EXPECT_EQ(solid->GetTriangleCount(), 128);
    EXPECT_NE(Count(is_red), before);
}

TEST_F(GLModelTest, ParticleTextureModulatesTheSquares)
{
    CTempDir folder;
    const std::string path = folder.Path("spark.jpg");
    ASSERT_TRUE(write_bytes(path, jpeg_make_solid(8, 8, {0, 255, 0})));
    CImageCache images;
    CImageRef image = images.Acquire("spark.jpg", path);
    ASSERT_TRUE(image);
    AddCamera();
    renderer->SetBackColor(0x000000);
    CSolid* fountain = AddSolid("fountain", nullptr, Point(0, 0, 0));
    auto system = std::make_unique<CParticleSystem>("sparks");
    // Speed 0 keeps the particles at the emitter, fixed sizes and a long life span keep them in
    // view, and the black background means any green comes from their texture.
    system->SetEmission(1000);
    system->SetLifeSpan(10000);
    system->SetSpeed(0.0f);
    system->SetInitialSize(0.5f);
    system->SetEndSize(0.5f);
    system->SetParticleBlending("transparent");
    system->SetTextureImage(image);
    fountain->AddParticleSystem(std::move(system));
    renderer->AttachScene(&scene);
    renderer->SetAnimation(true);
    Frame();
    headless_advance_clock(100);
    // Two frames with the clock moved by 100 between them, so particles have been emitted by the
    // second.
    Frame();
    ASSERT_EQ(renderer->GetGLParticleRenderer()->GetEmitterCount(), 1);
    EXPECT_NE(renderer->GetGLParticleRenderer()->GetEmitter(0)->GetTextureName(), 0u);
    const Rgb c = Centre();
    EXPECT_TRUE(c.g > 200 && c.r < 30 && c.b < 30) << c.r << " " << c.g << " " << c.b;
    // The image is this test's own: the system and its emitter give their references back first.
    scene.Clear();
    renderer->AttachScene(&scene);
}

TEST_F(GLModelTest, ProceduralTexturesShowLitOnPolygonAndNurbsShapes)
{
    // A unit square facing the camera, as one polygon and as a flat bi-quadratic surface.
    const std::vector<Vec> corners = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    CQemWriter::NurbChunk surface;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            surface.net.insert(surface.net.end(), {float(j) * 0.5f - 0.5f, float(i) * 0.5f - 0.5f, 0.0f});
    struct Case {
        bool nurbs;
        float texture[3];
        bool red; // a red material (COLR): the texture modulates the lit colour
        bool (*expected)(Rgb);
    } cases[] = {
        {false, {0, 1, 0}, false, [](Rgb c) { return c.g > 100 && c.r < 60 && c.b < 60; }},
        {true, {0, 1, 0}, false, [](Rgb c) { return c.g > 100 && c.r < 60 && c.b < 60; }},
        {false, {1, 1, 1}, true, is_red},
        {true, {1, 1, 1}, true, is_red},
    };
    for (const Case& c : cases) {
        CQemWriter::Tx2dChunk tx;
        for (float position : {0.0f, 1.0f})
            tx.keys.push_back({{c.texture[0], c.texture[1], c.texture[2]}, position, 0.0f, 0});
        CQemWriter w;
        w.Grou(1).Shap();
        // Each case draws the square either as a NURBS surface or as one polygon on the same
        // corners.
        if (c.nurbs)
            w.Nurb(surface);
        else
            w.Geom(corners, 1, {4, 0, 1, 2, 3});
        if (c.red)
            w.Colr(255, 0, 0);
        w.Tx2d(tx).ShapEnd().GrouEnd().Eof();
        CQEMReader* model = Load(w.Finish());
        scene.Clear();
        scene.Initialize();
        AddCamera(Point(0, 0, 2));
        AddModel(model);
        renderer->AttachScene(&scene);
        Frame();
        const Rgb centre = Centre();
        EXPECT_TRUE(c.expected(centre)) << c.nurbs << " " << c.red << ": " << centre.r << " " << centre.g << " "
                                        << centre.b;
        // Each case builds one procedural texture; readers from earlier cases stay in models, but
        // their scenes have been cleared.
        EXPECT_EQ(renderer->GetResourceCache()->GetTextureCount(), 1);
    }
}

// Each drawn instance of a model compiles display lists of its own, and what they hold is
// charged to the scene before they are made: a record's lists for each material of each shape,
// the triangles and vertices compiled from arrays (one material) or each triangle's corners
// given one by one (several). A scene that can afford three instances draws three; the fourth
// draws nothing, and the scene says why; an instance that goes gives its work back. Models of
// two sizes, of one material and of many, and of many shapes.
TEST_F(GLModelTest, EachDrawnInstanceIsChargedWhatItsListsHold)
{
    struct Case {
        const char* name;
        std::vector<unsigned char> file;
        std::int64_t work; // what one instance holds
    };
    // Per-record and per-corner work units as the drawable defines them.
    const std::int64_t record = CGLDrawable::kRecordWork, corner = CGLDrawable::kCornerWork;
    // A one-material grid costs a record, one unit per triangle and one per vertex: 10×10 squares
    // give 200 triangles and 11·11 = 121 vertices; several materials cost a record each plus
    // corner work per triangle.
    const Case cases[] = {
        {"a grid of 200 triangles", grid_model(10, 10), record + 200 + 121},
        {"a grid of 20,000 triangles", grid_model(100, 100), record + 20000 + 10201},
        {"200 triangles of 50 materials", materials_model(50, 200), 50 * record + corner * 200},
        {"a triangle of 1,000 materials", materials_model(1000, 1), 1000 * record + corner},
        {"300 shapes", shapes_model(300), 300 * (record + 1 + 3)},
    };
    for (const Case& c : cases) {
        scene.Clear();
        scene.Initialize();
        // The limit fits three and a half instances: with work W, three use 3W and leave W/2
        // (integer halving), too little for the fourth.
        scene.GetLimits().SetWorkLimit(3 * c.work + c.work / 2);
        // Readers of earlier cases are dropped now that their scene is cleared.
        models.clear();
        CQEMReader* model = Load(c.file);
        AddCamera(Point(0, 0, 30));
        std::vector<CSolid*> solids;
        for (int i = 0; i < 4; ++i)
            solids.push_back(AddModel(model));
        renderer->AttachScene(&scene);
        Frame();
        int drawn = 0;
        for (CSolid* solid : solids) {
            // The drawable is found through the solid's attached node; an instance that drew
            // nothing must have been charged nothing.
            const auto* drawable = dynamic_cast<const CGLDrawable*>(solid->GetDrawable()->GetAttached());
            ASSERT_NE(drawable, nullptr) << c.name;
            EXPECT_EQ(drawable->GetChargedWork(), drawable->GetRecordCount() > 0 ? c.work : 0) << c.name;
            drawn += drawable->GetRecordCount() > 0 ? 1 : 0;
        }
        EXPECT_EQ(drawn, 3) << c.name;
        EXPECT_EQ(scene.GetLimits().GetWorkUsed(), 3 * c.work) << c.name;
        // The refusal gives the geometry name set by AddModel, the work asked, what is left and
        // the limit.
        EXPECT_EQ(scene.TakeLimitRefusal(), "the geometry \"model\" asks for " + std::to_string(c.work) +
                                                " units of work, more than the " + std::to_string(c.work / 2) +
                                                " left of the " + std::to_string(3 * c.work + c.work / 2) +
                                                " a scene may hold")
            << c.name;
        // Removing a drawn instance gives its W back.
        scene.RemoveSolid(solids[0]);
        EXPECT_EQ(scene.GetLimits().GetWorkUsed(), 2 * c.work) << c.name;
        // Detached before the next case rebuilds the scene and replaces the readers.
        renderer->AttachScene(nullptr);
    }
}
