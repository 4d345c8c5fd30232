#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "geometry/ImageCache.h"
#include "geometry/ModelCache.h"
#include "support/JpegMaker.h"
#include "support/ModelFixtures.h"

TEST(ImageCache, SharedByRequestNameWhateverTheFile)
{
    CTempDir dir;
    const std::string a = dir.Path("a.jpg"), b = dir.Path("b.jpg");
    ASSERT_TRUE(write_bytes(a, jpeg_make_solid(4, 4, {255, 0, 0})));
    ASSERT_TRUE(write_bytes(b, jpeg_make_solid(8, 8, {0, 0, 255})));
    CImageCache cache;
    CCachedImage* first = cache.Acquire("http://x/Tex.jpg", a);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetWidth(), 4);
    EXPECT_EQ(first->GetRefCount(), 1);
    std::remove(a.c_str());
    // The same name with another file (or none) gives the cached entry; the file is not read.
    EXPECT_EQ(cache.Acquire("http://x/Tex.jpg", b), first);
    EXPECT_EQ(cache.Acquire("http://x/Tex.jpg", ""), first);
    EXPECT_EQ(first->GetRefCount(), 3);
    // Names differing in case are different entries.
    CCachedImage* other = cache.Acquire("http://x/tex.jpg", b);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    EXPECT_EQ(other->GetWidth(), 8);
    EXPECT_EQ(cache.GetCount(), 2);
}

TEST(ImageCache, NothingIsKeptForAnEmptyNameOrAnUndecodableFile)
{
    CTempDir dir;
    const std::string good = dir.Path("good.jpg"), bad = dir.Path("bad.jpg");
    ASSERT_TRUE(write_bytes(good, jpeg_make_solid(4, 4, {1, 2, 3})));
    ASSERT_TRUE(write_bytes(bad, {0, 1, 2, 3}));
    CImageCache cache;
    EXPECT_EQ(cache.Acquire("", good), nullptr);
    EXPECT_EQ(cache.Acquire("img", bad), nullptr);
    EXPECT_EQ(cache.Acquire("img", ""), nullptr);
    EXPECT_EQ(cache.GetCount(), 0);
    // The next request for the name decodes again.
    EXPECT_NE(cache.Acquire("img", good), nullptr);
}

TEST(ModelCache, SharedModelsWithTheirFileBufferReleased)
{
    CTempDir dir;
    const std::string path = dir.Path("cube.vtz");
    ASSERT_TRUE(write_bytes(path, CQemWriter::Gzip(cube_model())));
    CModelCache cache;
    EXPECT_EQ(cache.Acquire("", path), nullptr);
    std::shared_ptr<CQEMReader> model = cache.Acquire("models/cube.vtz", path);
    ASSERT_NE(model, nullptr);
    EXPECT_FALSE(model->HasFileBuffer());
    EXPECT_EQ(model->GetResolution(), 128);
    EXPECT_EQ(model->GetTriangleCount(0), 12);
    EXPECT_EQ(cache.Acquire("models/cube.vtz", "other"), model);
    std::shared_ptr<CQEMReader> again = cache.Acquire("models/cube.vtz", "other");
    EXPECT_EQ(again, model);
    EXPECT_EQ(cache.GetEntry(0)->GetRefCount(), 2);
    EXPECT_EQ(cache.Acquire("models/none.vtz", ""), nullptr);
}

// A model lives while a holder keeps it; once none does, the name loads again and the cache
// keeps no entry for the gone model.
TEST(ModelCache, ModelGoesWithItsLastHolder)
{
    CTempDir dir;
    const std::string path = dir.Path("cube.vtz");
    ASSERT_TRUE(write_bytes(path, CQemWriter::Gzip(cube_model())));
    CModelCache cache;
    std::shared_ptr<CQEMReader> first = cache.Acquire("a.vtz", path);
    std::shared_ptr<CQEMReader> second = cache.Acquire("a.vtz", path);
    const std::weak_ptr<CQEMReader> watch = first;
    first.reset();
    ASSERT_FALSE(watch.expired());
    EXPECT_EQ(cache.Acquire("a.vtz", "").get(), second.get());
    second.reset();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(cache.Acquire("a.vtz", ""), nullptr); // gone: only a file loads it again
    EXPECT_EQ(cache.ReleaseUnused(), 1);
    EXPECT_EQ(cache.GetCount(), 0);
    EXPECT_NE(cache.Acquire("a.vtz", path), nullptr);
}

TEST(ModelCache, UnreadableModelIsKeptEmpty)
{
    CMessageRecorder messages;
    CModelCache cache;
    std::shared_ptr<CQEMReader> model = cache.Acquire("missing", "/nonexistent/missing.vtz");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->m_numShapes, 0);
    EXPECT_EQ(cache.Acquire("missing", "/elsewhere.vtz"), model);
    EXPECT_EQ(cache.GetCount(), 1);
}
