#include <gtest/gtest.h>

#include <memory>

#include "core/geoms/EnvMap.h"
#include "core/particles/ParticleEmitter.h"
#include "core/particles/ParticleSystem.h"
#include "geometry/images/ImageCache.h"
#include "support/JpegMaker.h"
#include "support/ModelFixtures.h"

// Each holder of a cached image keeps exactly one reference, also when the same image is delivered
// again, and gives it back when it goes; an emitter that outlives its system keeps its own. Once
// nobody holds the image the cache frees it.
TEST(ImageHolders, HoldOneReferenceEachAndGiveItBack)
{
    CTempDir dir;
    const std::string path = dir.Path("spark.jpg");
    ASSERT_TRUE(write_bytes(path, jpeg_make_solid(8, 8, {255, 255, 0})));
    CImageCache cache;
    CImageRef acquired = cache.Acquire("spark.jpg", path);
    ASSERT_TRUE(acquired);
    CCachedImage* image = acquired.get();

    auto map = std::make_unique<CEnvMap>();
    map->SetImage(std::move(acquired));
    map->SetImage(cache.Acquire("spark.jpg", "")); // delivered a second time
    EXPECT_EQ(image->GetRefCount(), 1);

    auto system = std::make_unique<CParticleSystem>("sparks");
    system->SetTextureImage(cache.Acquire("spark.jpg", ""));
    EXPECT_EQ(image->GetRefCount(), 2);
    std::unique_ptr<CParticleEmitter> emitter = system->TakeEmitter();
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(image->GetRefCount(), 3);

    map.reset();
    system.reset();
    EXPECT_EQ(image->GetRefCount(), 1); // the emitter finishing its particles
    EXPECT_EQ(cache.ReleaseUnused(), 0);
    emitter.reset();
    EXPECT_EQ(cache.ReleaseUnused(), 1);
    EXPECT_EQ(cache.GetCount(), 0);
}
