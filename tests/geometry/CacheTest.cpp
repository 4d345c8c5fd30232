#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "geometry/images/ImageCache.h"
#include "geometry/model/ModelCache.h"
#include "support/JpegMaker.h"
#include "support/ModelFixtures.h"

TEST(ImageCache, SharedByRequestNameWhateverTheFile)
{
    CTempDir dir;
    const std::string a = dir.Path("a.jpg"), b = dir.Path("b.jpg");
    ASSERT_TRUE(write_bytes(a, jpeg_make_solid(4, 4, {255, 0, 0})));
    ASSERT_TRUE(write_bytes(b, jpeg_make_solid(8, 8, {0, 0, 255})));
    CImageCache cache;
    CImageRef first = cache.Acquire("http://x/Tex.jpg", a);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetWidth(), 4);
    EXPECT_EQ(first->GetRefCount(), 1);
    std::remove(a.c_str());
    // The same name with another file (or none) gives the cached entry; the file is not read.
    CImageRef second = cache.Acquire("http://x/Tex.jpg", b);
    CImageRef third = cache.Acquire("http://x/Tex.jpg", "");
    EXPECT_EQ(second, first);
    EXPECT_EQ(third, first);
    EXPECT_EQ(first->GetRefCount(), 3);
    // Names differing in case are different entries.
    CImageRef other = cache.Acquire("http://x/tex.jpg", b);
    ASSERT_TRUE(other);
    EXPECT_FALSE(other == first);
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
    EXPECT_FALSE(cache.Acquire("", good));
    EXPECT_FALSE(cache.Acquire("img", bad));
    EXPECT_FALSE(cache.Acquire("img", ""));
    EXPECT_EQ(cache.GetCount(), 0);
    // The next request for the name decodes again.
    EXPECT_TRUE(cache.Acquire("img", good));
}

// A holder's reference goes back when it is destroyed, reassigned or reset, and copies count
// apart, so an image cannot be given back twice.
TEST(ImageCache, ReferencesGoBackWithTheirHolder)
{
    CTempDir dir;
    const std::string path = dir.Path("a.jpg");
    ASSERT_TRUE(write_bytes(path, jpeg_make_solid(4, 4, {9, 9, 9})));
    CImageCache cache;
    CImageRef held = cache.Acquire("a.jpg", path);
    ASSERT_TRUE(held);
    CCachedImage* image = held.get();
    {
        CImageRef copy = held;
        CImageRef moved = std::move(copy);
        EXPECT_FALSE(copy);
        EXPECT_EQ(image->GetRefCount(), 2);
    }
    EXPECT_EQ(image->GetRefCount(), 1);
    held = held; // the same reference assigned to itself is still one reference
    EXPECT_EQ(image->GetRefCount(), 1);
    held = cache.Acquire("a.jpg", "");
    EXPECT_EQ(image->GetRefCount(), 1);
    held.reset();
    held.reset();
    EXPECT_EQ(image->GetRefCount(), 0);
    EXPECT_EQ(cache.ReleaseUnused(), 1);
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
