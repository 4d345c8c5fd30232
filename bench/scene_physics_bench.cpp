// 1,000 boxes falling onto a plane for 2 s of scene time, once through the scene model
// (CScene::Simulate, 20 ms frames) and once on bare Bullet with the same internal step. The ratio
// is the cost of the scene model and the kit over Bullet itself.

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/GravityForce.h"
#include "core/Scene.h"
#include "core/Solid.h"
#include "core/VolBox.h"
#include "core/VolPlan.h"

namespace {

constexpr int kBoxes = 1000;
constexpr int kSide = 10; // boxes per row and column of each layer
constexpr double kStep = 1.0 / 120.0;

Point box_position(int i)
{
    int layer = i / (kSide * kSide), row = (i / kSide) % kSide, column = i % kSide;
    return Point(float(column) * 1.5f - 7.0f, 1.0f + float(layer) * 1.5f, float(row) * 1.5f - 7.0f);
}

void BM_SceneModel(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        CScene scene;
        scene.AddGlobalForce(std::make_unique<CGravityForce>(&scene));
        auto floor = std::make_unique<CSolid>("floor", &scene);
        floor->SetFixed(true);
        floor->SetVolume(std::make_unique<CVolPlan>("plane"));
        CSolid* f = floor.get();
        scene.AddSolid(std::move(floor));
        f->BuildVolumeShape();
        f->CreateBody();
        for (int i = 0; i < kBoxes; ++i) {
            auto box = std::make_unique<CSolid>("box", &scene);
            box->SetPosition(box_position(i));
            box->SetVolume(std::make_unique<CVolBox>("v"));
            CSolid* b = box.get();
            scene.AddSolid(std::move(box));
            b->BuildVolumeShape();
            b->CreateBody();
        }
        scene.SetRunning(true);
        state.ResumeTiming();
        for (int t = 0; t <= 2000; t += 20)
            scene.Simulate(t);
    }
}

void BM_BareBullet(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        btDefaultCollisionConfiguration config;
        btCollisionDispatcher dispatcher(&config);
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
        world.setGravity(btVector3(0, -9.81, 0));
        btStaticPlaneShape plane(btVector3(0, 1, 0), 0);
        btRigidBody ground(0, nullptr, &plane);
        world.addRigidBody(&ground);
        btBoxShape cube(btVector3(0.5, 0.5, 0.5));
        btVector3 inertia;
        cube.calculateLocalInertia(1.0, inertia);
        std::vector<std::unique_ptr<btDefaultMotionState>> states;
        std::vector<std::unique_ptr<btRigidBody>> bodies;
        for (int i = 0; i < kBoxes; ++i) {
            Point p = box_position(i);
            btTransform start;
            start.setIdentity();
            start.setOrigin(btVector3(p.x, p.y, p.z));
            states.push_back(std::make_unique<btDefaultMotionState>(start));
            bodies.push_back(std::make_unique<btRigidBody>(1.0, states.back().get(), &cube, inertia));
            world.addRigidBody(bodies.back().get());
        }
        state.ResumeTiming();
        for (int step = 0; step < 240; ++step)
            world.stepSimulation(kStep, 0, kStep);
        state.PauseTiming();
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
        world.removeRigidBody(&ground);
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_SceneModel)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareBullet)->Unit(benchmark::kMillisecond)->Iterations(3);

namespace {

// Prints the runs as usual, then the scene model's time over bare Bullet's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.benchmark_name().find("SceneModel") != std::string::npos)
                m_scene = run.GetAdjustedRealTime();
            else if (run.benchmark_name().find("BareBullet") != std::string::npos)
                m_bullet = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        if (m_bullet > 0)
            std::printf("scene model / bare Bullet: %.2f (target: at most 1.15)\n", m_scene / m_bullet);
    }

private:
    double m_scene = 0, m_bullet = 0;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
