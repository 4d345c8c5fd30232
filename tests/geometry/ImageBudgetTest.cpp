#include <gtest/gtest.h>

#include <functional>

#include "geometry/images/ImageBudget.h"
#include "geometry/images/ImageCache.h"
#include "geometry/model/QEMReader.h"
#include "support/ImageBudgetLimit.h"
#include "support/JpegMaker.h"
#include "support/ModelFixtures.h"

namespace {

constexpr std::int64_t MiB = std::int64_t(1) << 20;

// Rows that differ, so that half of the file holds about half of the rows.
std::vector<unsigned char> stripes(int width, int height)
{
    return jpeg_make_rgb(width, height, [](int x, int y) {
        return JpegPixel{(unsigned char)(x * 37 + y * 11), (unsigned char)(y * 53), (unsigned char)(x * y)};
    });
}

std::vector<unsigned char> model_with_mapped_image(const std::vector<unsigned char>& jpeg, int width, int height,
                                                   int components)
{
    CQemWriter::MappChunk m;
    m.width = width;
    m.height = height;
    m.components = components;
    m.jpeg = jpeg;
    CQemWriter w;
    w.Grou(1).Shap().Mapp(m).Cull(1).ShapEnd().GrouEnd().Eof();
    return w.Finish();
}

} // namespace

// Images that would take far more memory or time than they are worth: each is refused, alone,
// whether it comes as a texture file or inside a model, and gives back every byte it took.
TEST(ImageBudget, BombsAreRefusedAloneAndGiveTheirBytesBack)
{
    struct Bomb {
        const char* name;
        std::int64_t limit;
        std::function<std::vector<unsigned char>()> jpeg;
        int width, height, components; // declared in the model
        bool asFile;                   // a bomb as a texture file too (a file declares only its own size)
    };
    const std::vector<Bomb> bombs = {
        // A few hundred bytes whose header claims 4096 x 4096 pixels: 48 MiB of rows of nothing.
        {"header of 4096 x 4096", 256 * MiB, [] { return jpeg_declaring_size(jpeg_make_solid(16, 16, {200, 0, 0}), 4096, 4096); },
         4096, 4096, 3, true},
        {"cut in the middle of its rows", 256 * MiB,
         [] {
             std::vector<unsigned char> j = stripes(64, 64);
             j.resize(j.size() / 2);
             return j;
         },
         64, 64, 3, true},
        {"larger than the budget", 128 * 1024, [] { return jpeg_make_solid(256, 256, {0, 0, 200}); }, 256, 256, 3, true},
        {"declared larger than the budget", 1 * MiB, [] { return jpeg_make_solid(8, 8, {0, 0, 200}); }, 2048, 2048, 4, false},
    };
    CTempDir dir;
    for (const Bomb& bomb : bombs) {
        const std::vector<unsigned char> jpeg = bomb.jpeg();
        CImageBudgetLimit limit(bomb.limit);
        const std::int64_t before = CImageBudget::Get().GetUsed();
        {
            if (bomb.asFile) {
                const std::string path = dir.Path("bomb.jpg");
                ASSERT_TRUE(write_bytes(path, jpeg));
                CImageCache cache;
                EXPECT_FALSE(cache.Acquire("bomb.jpg", path)) << bomb.name;
                EXPECT_EQ(cache.GetCount(), 0) << bomb.name;
            }
            CMessageRecorder messages;
            CQEMReader reader(256);
            const std::vector<unsigned char> file = model_with_mapped_image(jpeg, bomb.width, bomb.height, bomb.components);
            ASSERT_EQ(reader.LoadMemory(file.data(), file.size()), 0) << bomb.name << ": " << reader.GetError();
            EXPECT_TRUE(messages.Messages().empty()) << bomb.name;
            ASSERT_EQ(reader.m_numShapes, 1) << bomb.name;
            EXPECT_EQ(reader.GetShape(0)->cull, 1) << bomb.name; // read on past the image
            EXPECT_EQ(reader.GetMaterial(0, 0)->texture->pixels, nullptr) << bomb.name;
        }
        EXPECT_EQ(CImageBudget::Get().GetUsed(), before) << bomb.name;
        EXPECT_LE(CImageBudget::Get().GetPeak(), bomb.limit) << bomb.name;
    }
}

TEST(ImageBudget, ImagesAreChargedWhileTheyLive)
{
    CImageBudgetLimit limit(4 * MiB);
    const std::int64_t before = CImageBudget::Get().GetUsed();
    CTempDir dir;
    const std::string path = dir.Path("blue.jpg");
    ASSERT_TRUE(write_bytes(path, jpeg_make_solid(64, 32, {0, 0, 255})));
    {
        CImageCache cache;
        ASSERT_TRUE(cache.Acquire("blue.jpg", path));
        EXPECT_EQ(CImageBudget::Get().GetUsed(), before + 64 * 32 * 3);
        // A model's embedded image and procedural image are charged too.
        CQEMReader reader(128);
        const std::vector<unsigned char> file = model_with_mapped_image(jpeg_make_solid(8, 8, {1, 2, 3}), 16, 16, 4);
        ASSERT_EQ(reader.LoadMemory(file.data(), file.size()), 0);
        EXPECT_EQ(CImageBudget::Get().GetUsed(), before + 64 * 32 * 3 + 16 * 16 * 4);
        CQemWriter w;
        w.Grou(1).Shap().Geom(cube_points(), 6, cube_faces()).Tx2d({}).ShapEnd().GrouEnd().Eof();
        const std::vector<unsigned char> procedural = w.Finish();
        CQEMReader textured(128);
        ASSERT_EQ(textured.LoadMemory(procedural.data(), procedural.size()), 0);
        EXPECT_EQ(CImageBudget::Get().GetUsed(), before + 64 * 32 * 3 + 16 * 16 * 4 + 128 * 128 * 4);
        // Past the budget the procedural image is left out and the model loads all the same.
        CImageBudget::Get().SetLimit(CImageBudget::Get().GetUsed() + 1000);
        CQEMReader refused(128);
        ASSERT_EQ(refused.LoadMemory(procedural.data(), procedural.size()), 0);
        EXPECT_EQ(refused.GetMaterial(0, 0)->texture->pixels, nullptr);
        EXPECT_GT(refused.GetTriangleCount(0), 0);
    }
    EXPECT_EQ(CImageBudget::Get().GetUsed(), before);
}

// A file that embeds one image in many shapes (as a mapped image, a shape's own image or a
// material's) decodes it once: its textures share the pixels, and the budget is charged once. The
// same bytes declared with another layout, and other bytes, are images of their own.
TEST(ImageBudget, AnImageEmbeddedInManyShapesIsDecodedOnce)
{
    const std::vector<unsigned char> jpeg = stripes(8, 8), other = jpeg_make_solid(8, 8, {10, 20, 30});
    auto mapp = [](const std::vector<unsigned char>& bytes, int components) {
        CQemWriter::MappChunk m;
        m.components = components;
        m.jpeg = bytes;
        return m;
    };
    CQemWriter::TxbuChunk txbu;
    txbu.jpeg = jpeg;
    CQemWriter::MaterialEntry material;
    material.width = material.height = 8;
    material.jpeg = jpeg;
    CQemWriter w;
    w.Grou(1);
    w.Shap().Mapp(mapp(jpeg, 3)).ShapEnd();
    w.Shap().Mapp(mapp(jpeg, 3)).ShapEnd();
    w.Shap().Txbu(txbu).ShapEnd();
    w.Shap().Matl({material}).ShapEnd();
    w.Shap().Mapp(mapp(jpeg, 4)).ShapEnd();
    w.Shap().Mapp(mapp(other, 3)).ShapEnd();
    w.GrouEnd().Eof();
    const std::vector<unsigned char> file = w.Finish();

    const std::int64_t before = CImageBudget::Get().GetUsed();
    {
        CQEMReader r(32);
        ASSERT_EQ(r.LoadMemory(file.data(), file.size()), 0) << r.GetError();
        ASSERT_EQ(r.m_numShapes, 6);
        auto texture = [&r](int shape) { return r.GetMaterial(shape, 0)->texture.get(); };
        for (int i = 0; i < 6; ++i) {
            ASSERT_NE(texture(i)->pixels, nullptr) << i;
            EXPECT_EQ(texture(i)->sourceShape, -1) << i;
        }
        for (int i = 1; i < 4; ++i)
            EXPECT_EQ(texture(i)->pixels.get(), texture(0)->pixels.get()) << i;
        EXPECT_NE(texture(4)->pixels.get(), texture(0)->pixels.get());
        EXPECT_NE(texture(5)->pixels.get(), texture(0)->pixels.get());
        EXPECT_EQ(texture(5)->pixels[0], 10);
        EXPECT_EQ(CImageBudget::Get().GetUsed(), before + 8 * 8 * 3 + 8 * 8 * 4 + 8 * 8 * 3);
    }
    EXPECT_EQ(CImageBudget::Get().GetUsed(), before);
}

TEST(ImageCache, EntriesNobodyHoldsAreFreedBeforeTheNextImage)
{
    CTempDir dir;
    const std::string a = dir.Path("a.jpg"), b = dir.Path("b.jpg");
    ASSERT_TRUE(write_bytes(a, jpeg_make_solid(32, 32, {255, 0, 0})));
    ASSERT_TRUE(write_bytes(b, jpeg_make_solid(16, 16, {0, 0, 255})));
    const std::int64_t before = CImageBudget::Get().GetUsed();
    CImageCache cache;
    CImageRef first = cache.Acquire("a.jpg", a);
    ASSERT_TRUE(first);
    CImageRef kept = cache.Acquire("b.jpg", b);
    ASSERT_TRUE(kept);
    first.reset();
    // A name already cached is served without freeing anything.
    EXPECT_EQ(cache.Acquire("b.jpg", b), kept);
    EXPECT_EQ(cache.GetCount(), 2);
    // A new image frees the entry nobody holds first; the held one stays.
    CImageRef third = cache.Acquire("c.jpg", a);
    ASSERT_TRUE(third);
    EXPECT_EQ(cache.GetCount(), 2);
    EXPECT_EQ(cache.Acquire("b.jpg", ""), kept);
    EXPECT_FALSE(cache.Acquire("a.jpg", ""));
    EXPECT_EQ(CImageBudget::Get().GetUsed(), before + 32 * 32 * 3 + 16 * 16 * 3);
}
