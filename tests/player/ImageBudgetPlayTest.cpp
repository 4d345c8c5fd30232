/*
 * Plays scenes through the GL renderer fixture and checks the process-wide image budget reached
 * through CImageBudget::Get(). Textures, particle textures, model images and scene-loaded env maps
 * are charged while they live and give their bytes back when released. Each test records GetUsed()
 * before it acts and compares afterwards, so no test needs the budget to start at zero. Limits are
 * set by constructing a CImageBudgetLimit. Expected charges come from pixel sizes: width times
 * height times 3 bytes, and that times 4/3 for a mipmapped texture.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "GLSceneFixture.h"
#include "core/geoms/EnvMap.h"
#include "core/geoms/GeomURL.h"
#include "core/particles/ParticleSystem.h"
#include "geometry/images/ImageCache.h"
#include "geometry/images/ImageBudget.h"
#include "geometry/model/ModelCache.h"
#include "player/DownloadManager.h"
#include "player/GLResourceCache.h"
#include "player/ParticleRenderer.h"
#include "player/XercesSceneDocument.h"
#include "support/ImageBudgetLimit.h"
#include "support/JpegMaker.h"
#include "support/ModelFixtures.h"
#include "support/RecordingPlayer.h"

namespace {

// Bytes in a mebibyte, 1 << 20 = 1048576, built in 64 bits so that products such as 48 * MiB
// cannot overflow an int.
constexpr std::int64_t MiB = std::int64_t(1) << 20;

using ImageBudgetPlay = GLRendererTest;

} // namespace

TEST_F(ImageBudgetPlay, TexturesAreChargedAndOnePastTheBudgetHasNoImage)
{
    CTempDir dir;
    const std::string path = dir.Path("sky.jpg");
    ASSERT_TRUE(write_bytes(path, jpeg_make_solid(64, 64, {0, 0, 255})));
    CCachedImage image;
    ASSERT_TRUE(image.Decode(path));
    renderer->AttachScene(&scene);
    CGLResourceCache* cache = renderer->GetResourceCache();
    // A 64 x 64 RGB texture with its mip levels: 64 * 64 * 3 = 12288 bytes, times 4/3 = 16384.
    const std::int64_t mipmapped = 64 * 64 * 3 * 4 / 3;
    // The first pass sets the limit exactly at the cost; the second sets it one byte short
    // (16383). The refused texture must still get a texture name, but with an empty level 0 (width
    // 0) and nothing charged.
    for (bool affordable : {true, false}) {
        CImageBudgetLimit limit(CImageBudget::Get().GetUsed() + (affordable ? mipmapped : mipmapped - 1));
        const std::int64_t before = CImageBudget::Get().GetUsed();
        const unsigned name = cache->TextureForImage(&image);
        ASSERT_NE(name, 0u);
        GLint width = 0;
        glBindTexture(GL_TEXTURE_2D, name);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
        EXPECT_EQ(width, affordable ? 64 : 0);
        EXPECT_EQ(CImageBudget::Get().GetUsed(), before + (affordable ? mipmapped : 0));
        // ReleaseAll must give back exactly what was charged, so the budget returns to its value
        // at the start of the pass.
        cache->ReleaseAll();
        EXPECT_EQ(CImageBudget::Get().GetUsed(), before);
    }
    // Refusing a texture must not leave a GL error behind.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ImageBudgetPlay, ParticleTexturesAreChargedWhileTheirEmitterLives)
{
    CTempDir dir;
    const std::string path = dir.Path("spark.jpg");
    ASSERT_TRUE(write_bytes(path, jpeg_make_solid(32, 32, {0, 255, 0})));
    CImageCache images;
    CImageRef image = images.Acquire("spark.jpg", path);
    ASSERT_TRUE(image);
    // Taken after the image is decoded and before the scene has an emitter, so the check below
    // sees only the texture charge.
    const std::int64_t before = CImageBudget::Get().GetUsed();
    AddCamera();
    CSolid* fountain = AddSolid("fountain", nullptr, Point(0, 0, 0));
    auto system = std::make_unique<CParticleSystem>("sparks");
    system->SetEmission(100);
    system->SetTextureImage(image);
    fountain->AddParticleSystem(std::move(system));
    renderer->AttachScene(&scene);
    // One frame creates the fountain's emitter, which charges its 32 x 32 texture: 3072 bytes
    // times 4/3 = 4096.
    Frame();
    ASSERT_EQ(renderer->GetGLParticleRenderer()->GetEmitterCount(), 1);
    EXPECT_EQ(CImageBudget::Get().GetUsed(), before + 32 * 32 * 3 * 4 / 3);
    // Clearing the scene and attaching it again drops the emitter, and its charge goes with it.
    scene.Clear();
    renderer->AttachScene(&scene);
    EXPECT_EQ(CImageBudget::Get().GetUsed(), before);
}

// A geometry shown with one textured model after another: each model's image and texture go with
// it, and a new model's texture never takes the one a gone model left at the same address.
TEST_F(ImageBudgetPlay, SwitchedModelsGiveTheirImagesAndTexturesBack)
{
    CTempDir dir;
    const JpegPixel colours[] = {{250, 0, 0}, {0, 250, 0}, {0, 0, 250}, {250, 250, 0}, {0, 250, 250}};
    CModelCache cache;
    AddCamera(Point(0, 0, 2));
    auto geometry = std::make_unique<CGeomURL>("model");
    CGeomURL* raw = geometry.get();
    CSolid* solid = AddSolid("solid", std::move(geometry), Point(0, 0, 0));
    renderer->AttachScene(&scene);
    const std::int64_t before = CImageBudget::Get().GetUsed();
    // 768 bytes decoded plus 1024 for the texture is 1792. After each switch exactly one such pair
    // is expected to be held, not one pair per model loaded so far.
    const std::int64_t held = 16 * 16 * 3 + 16 * 16 * 3 * 4 / 3; // the image and its mipmapped texture
    for (int i = 0; i < int(std::size(colours)); ++i) {
        // A unit square textured all over by a material's image.
        std::vector<CQemWriter::Vec> points;
        std::vector<std::array<int, 3>> triangles;
        // A one-by-one grid. Each point's x and y become its texture coordinate before the point
        // is shifted by -0.5, which centres the square on the origin in front of the camera.
        grid_mesh(1, 1, points, triangles);
        std::vector<std::array<float, 2>> coords;
        for (CQemWriter::Vec& p : points) {
            coords.push_back({p.x, p.y});
            p.x -= 0.5f;
            p.y -= 0.5f;
        }
        CQemWriter::MaterialEntry material;
        material.bytes = {0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255};
        material.width = material.height = 16;
        material.jpeg = jpeg_make_solid(16, 16, colours[i]);
        CQemWriter w;
        w.Grou(1).Shap().Matl({material}).Uvfa(triangles, coords).Itrs(points, triangles).ShapEnd().GrouEnd().Eof();
        std::string name = "m";
        name += std::to_string(i);
        name += ".vtz";
        const std::string path = dir.Path(name);
        ASSERT_TRUE(write_bytes(path, w.Finish()));
        // As a delivered model does: the solid's drawable is made again in the next frame.
        raw->SetModel(cache.Acquire(path, path));
        solid->DeleteDrawable();
        Frame();
        // After each switch only the current model is expected to remain in the cache.
        EXPECT_EQ(cache.GetCount(), 1) << i;
        EXPECT_EQ(CImageBudget::Get().GetUsed(), before + held) << i;
        // The centre pixel must be close to this model's colour, with the summed channel
        // difference under 90. A stale texture from an earlier model would fail this.
        const Rgb centre = Centre();
        EXPECT_LT(std::abs(centre.r - colours[i].r) + std::abs(centre.g - colours[i].g) + std::abs(centre.b - colours[i].b), 90)
            << i << ": " << centre.r << " " << centre.g << " " << centre.b;
    }
    // Clearing the model and drawing again must give back the last image and texture too.
    raw->SetModel(nullptr);
    solid->DeleteDrawable();
    Frame();
    EXPECT_EQ(CImageBudget::Get().GetUsed(), before);
}

// Forty texture files whose headers declare 4096 x 4096 pixels in a few hundred bytes, and forty
// real images of which the budget holds only some: the scene loads and plays, each image that is
// refused reports a failed image, and the memory in use never passes the budget.
TEST_F(ImageBudgetPlay, SceneWithFortyHugeImagesPlaysWithinTheBudget)
{
    // limit is the budget for the case. Refusals are counted from the alert scripts for image
    // downloads and must lie between fewestRefused and mostRefused.
    struct Case {
        const char* name;
        std::vector<unsigned char> jpeg;
        std::int64_t limit;
        int fewestRefused, mostRefused;
    } cases[] = {
        {"declared huge", jpeg_declaring_size(jpeg_make_solid(16, 16, {200, 0, 0}), 4096, 4096), CImageBudget::kDefaultLimit, 40,
         40},
        // Each takes 3 MiB decoded (and 4 MiB as a texture): some fit, most do not.
        {"more than the budget holds", jpeg_make_solid(1024, 1024, {0, 0, 200}), 48 * MiB, 20, 39},
    };
    for (Case& c : cases) {
        CTempDir dir;
        std::string xml = R"(<Scene id="world"><SolidCamera id="camera" position="0 0 12" targetPoint="0 0 0" fixed="1"/>)";
        for (int i = 0; i < 40; ++i) {
            const std::string n = std::to_string(i);
            ASSERT_TRUE(write_bytes(dir.Path("image" + n + ".jpg"), c.jpeg));
            // The spheres lie on an 8 x 5 grid: x = i % 8 - 4 runs from -4 to 3, and y = i / 8 - 2
            // runs from -2 to 2. Each sphere has an EnvMap naming its own file.
            xml += "<Solid id=\"s" + n + "\" fixed=\"1\" position=\"" + std::to_string(i % 8 - 4) + " " +
                   std::to_string(i / 8 - 2) + " 0\"><GeomSphere id=\"g" + n +
                   "\" radius=\"0.4\"><EnvMap id=\"m" + n + "\" url=\"image" + n + ".jpg\"/></GeomSphere></Solid>";
        }
        xml += "</Scene>";
        const std::string scenePath = dir.Path("scene.xml");
        ASSERT_TRUE(write_bytes(scenePath, std::vector<unsigned char>(xml.begin(), xml.end())));

        CImageBudgetLimit limit(c.limit);
        const std::int64_t before = CImageBudget::Get().GetUsed();
        {
            RecordingPlayer player;
            CXercesSceneDocument* doc = player.MakeSceneDocument<CXercesSceneDocument>();
            doc->SetSourceFile(scenePath);
            ASSERT_TRUE(doc->Load()) << c.name;
            CScene* loaded = doc->GetScene();
            ASSERT_NE(loaded, nullptr);
            CDownloadManager* manager = player.GetDownloadManager();
            manager->SetScene(loaded);
            // Loading must ask for one download per EnvMap, all 40 of them.
            ASSERT_EQ(player.downloads.size(), 40u) << c.name;
            // The host's part: every file arrives.
            for (const auto& [url, element] : player.downloads) {
                // Only a request the manager accepts is delivered, as the file written under the
                // same name.
                if (manager->AddRequest(url, element))
                    manager->OnDownloadDone(url, dir.Path(url));
            }
            EXPECT_TRUE(loaded->IsLoaded()) << c.name;
            int refused = 0;
            for (const RecordingPlayer::Call& call : player.calls)
                refused += call.text.rfind("alert('Error while downloading file: image", 0) == 0;
            EXPECT_GE(refused, c.fewestRefused) << c.name;
            EXPECT_LE(refused, c.mostRefused) << c.name;

            renderer->SetPlayer(&player);
            ASSERT_EQ(renderer->AttachScene(loaded), 0);
            // Five frames, with the clock advanced 20 ms after each.
            for (int i = 0; i < 5; ++i) {
                Frame();
                headless_advance_clock(20);
            }
            // Not every pixel may be white: the scene must still draw something with images
            // refused.
            EXPECT_LT(Count(is_white), image.width * image.height) << c.name << ": an empty frame";
            // The peak, not only the final use, must stay within the limit.
            EXPECT_LE(CImageBudget::Get().GetPeak(), c.limit) << c.name;
            renderer->SetPlayer(nullptr);
            // Detached before the player goes out of scope at the closing brace, so the budget
            // check below sees everything released.
            renderer->AttachScene(nullptr);
        }
        // With the player gone every image and texture has given its bytes back.
        EXPECT_EQ(CImageBudget::Get().GetUsed(), before) << c.name;
    }
}
