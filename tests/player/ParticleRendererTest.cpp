/*
 * Tests CParticleRenderer on emitters built without a particle system. The tests check that Update
 * steps every emitter and that only square particles add triangles. They also check that finished
 * emitters are released while the others keep their order, and that Clear releases from the last
 * emitter to the first. CountingParticleRenderer overrides ReleaseItem to record each emitter's
 * address before passing it on, so tests can compare the release order by pointer.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/particles/ParticleEmitter.h"
#include "math/Random.h"
#include "player/ParticleRenderer.h"

namespace {

// An emitter without a system: 1000 particles a second of the given rendering, living `life` ms.
std::unique_ptr<CParticleEmitter> emitter(int rendering, int life = 1000)
{
    auto e = std::make_unique<CParticleEmitter>(nullptr, 500, Point(), Point(), CImageRef(), rendering, 0,
                                                PARTICLE_SHAPE_POINT, 1);
    // 1000 particles a second, so 100 ms of updates gives 100 particles.
    e->SetEmission(1000, 0);
    e->SetLifeSpan(life, 0);
    e->SetSizes(0.1f, 0.0f, 0.1f, 0.0f);
    e->SetSpeed(0.0f, 0.0f);
    return e;
}

// Counts the emitters it releases, in order.
class CountingParticleRenderer : public CParticleRenderer {
public:
    std::vector<const CParticleEmitter*> released;

protected:
    void ReleaseItem(std::unique_ptr<CParticleEmitter> e) override
    {
        released.push_back(e.get());
        // Ownership passes on, so the base class still disposes of the emitter. Only the address
        // is kept, and it is used only for comparison.
        CParticleRenderer::ReleaseItem(std::move(e));
    }
};

} // namespace

TEST(ParticleRenderer, SquaresCountTwoTrianglesAPointsAndLinesNone)
{
    // A fixed seed keeps the particle counts repeatable.
    random_seed(1);
    CParticleRenderer renderer;
    renderer.Add(emitter(PARTICLE_RENDER_POINTS));
    renderer.Add(emitter(PARTICLE_RENDER_LINES));
    renderer.Add(emitter(PARTICLE_RENDER_SQUARES));
    // The first update starts at 0 ms. The second, 100 ms later, gives each emitter 100 particles.
    renderer.Update(0);
    renderer.Update(100);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(renderer.GetEmitter(i)->GetParticleCount(), 100);
    // Points and lines add no triangles and squares add two each: 100 * 2 = 200.
    EXPECT_EQ(renderer.GetTriangleCount(), 200);
}

TEST(ParticleRenderer, FinishedEmittersGoAndTheOthersKeepTheirOrderAndAdvance)
{
    random_seed(1);
    CountingParticleRenderer renderer;
    renderer.Add(emitter(PARTICLE_RENDER_SQUARES, 50));
    renderer.Add(emitter(PARTICLE_RENDER_SQUARES, 1000));
    renderer.Add(emitter(PARTICLE_RENDER_SQUARES, 1000));
    CParticleEmitter* first = renderer.GetEmitter(0);
    CParticleEmitter* second = renderer.GetEmitter(1);
    CParticleEmitter* third = renderer.GetEmitter(2);
    EXPECT_TRUE(renderer.Contains(first));
    renderer.Update(0);
    renderer.Update(20);
    // The 50 ms emitter stops emitting after 20 ms, but its particles still have to die out.
    first->SetFinishing();
    renderer.Update(40);
    EXPECT_EQ(renderer.GetEmitterCount(), 3); // its particles still live
    // Its particles die; in the frame it goes, the others are still advanced.
    int before = 0;
    // Steps 20 ms at a time until the first emitter goes. before holds the third emitter's count
    // from just before that update.
    for (std::uint32_t t = 200; t <= 300 && renderer.GetEmitterCount() == 3; t += 20) {
        before = third->GetParticleCount();
        renderer.Update(t);
    }
    ASSERT_EQ(renderer.GetEmitterCount(), 2);
    EXPECT_EQ(renderer.released, std::vector<const CParticleEmitter*>{first});
    EXPECT_EQ(renderer.GetEmitter(0), second);
    EXPECT_EQ(renderer.GetEmitter(1), third);
    // The third emitter was still advanced in the same update that dropped the first.
    EXPECT_GT(third->GetParticleCount(), before);
    EXPECT_FALSE(renderer.Contains(first));
}

TEST(ParticleRenderer, ClearReleasesFromTheLastToTheFirst)
{
    CountingParticleRenderer renderer;
    renderer.Add(emitter(PARTICLE_RENDER_POINTS));
    renderer.Add(emitter(PARTICLE_RENDER_POINTS));
    const CParticleEmitter* a = renderer.GetEmitter(0);
    const CParticleEmitter* b = renderer.GetEmitter(1);
    renderer.Clear();
    EXPECT_EQ(renderer.GetEmitterCount(), 0);
    // b, added last, is released first.
    EXPECT_EQ(renderer.released, (std::vector<const CParticleEmitter*>{b, a}));
    // A null emitter is ignored and not counted.
    renderer.Add(nullptr);
    EXPECT_EQ(renderer.GetEmitterCount(), 0);
}
