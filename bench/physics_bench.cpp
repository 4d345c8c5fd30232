// One simulated second of 200 boxes dropped in a loose grid onto a floor, as a scene's frames
// would ask for it (60 calls).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/physics/PhysicsKit.h"

namespace {

// Returns the eight corners of a box centred on the origin with the given half-extents, as a point
// cloud for a convex surface.
std::vector<PhysVec3> box_corners(double hx, double hy, double hz)
{
    std::vector<PhysVec3> corners;
    for (double x : {-hx, hx})
        for (double y : {-hy, hy})
            for (double z : {-hz, hz})
                corners.push_back({x, y, z});
    return corners;
}

struct Scene {
    std::unique_ptr<CPhysEnvironment> env = CPhysEnvironment::Create();
    std::vector<std::unique_ptr<CPhysBody>> bodies;

    explicit Scene(int boxes)
    {
        env->SetGravity({0.0, -9.81, 0.0});
        PhysTemplate floorTemplate;
        floorTemplate.name = "floor";
        floorTemplate.fixed = true;
        floorTemplate.roughness = 0.5;
        std::vector<PhysVec3> slab = box_corners(1000.0, 0.01, 1000.0);
        // With a half-height of 0.01 the corners lie at y = ±0.01, so lowering them by 0.01 puts
        // the slab's top face at y = 0.
        for (PhysVec3& c : slab)
            c[1] -= 0.01;
        bodies.push_back(env->CreateConvexBody(floorTemplate, CPhysSurface::FromPointCloud(slab), {}, {0, 0, 0}));
        bodies.back()->EnableCollisionTracking();

        auto cube = CPhysSurface::FromPointCloud(box_corners(0.25, 0.25, 0.25));
        PhysTemplate t;
        t.roughness = 0.5;
        t.stiffness = 0.2;
        for (int i = 0; i < boxes; ++i) {
            t.name = "box" + std::to_string(i);
            // Boxes sit in ten columns and ten rows, 0.7 apart, starting at -3.0, with a new layer
            // 0.8 higher every 100 boxes: box 123 sits at x = -0.9, z = -1.6, y = 1.3.
            const double x = (i % 10) * 0.7 - 3.0;
            const double z = ((i / 10) % 10) * 0.7 - 3.0;
            const double y = 0.5 + (i / 100) * 0.8;
            bodies.push_back(env->CreateConvexBody(t, cube, phys_quat_from_angles(0.1 * i, 0.0, 0.0), {x, y, z}));
            bodies.back()->EnableCollisionTracking();
            bodies.back()->Wake();
        }
    }
};

void BM_PhysicsOneSecond200Boxes(benchmark::State& state)
{
    std::unique_ptr<Scene> scene;
    for (auto _ : state) {
        // Building and tearing down the scene is not what is measured.
        state.PauseTiming();
        // The previous scene is destroyed before the next is built, so the two never exist at
        // once.
        scene.reset();
        scene = std::make_unique<Scene>(200);
        state.ResumeTiming();
        // The target times run from 1/60 s up to 1.0 s, so the last call ends one simulated second
        // in.
        for (int frame = 1; frame <= 60; ++frame)
            scene->env->SimulateUntil(frame / 60.0);
        benchmark::DoNotOptimize(scene->bodies.back()->GetPosition());
    }
}

}  // namespace

BENCHMARK(BM_PhysicsOneSecond200Boxes)->Unit(benchmark::kMillisecond);
