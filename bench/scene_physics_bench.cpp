// 1,000 boxes falling onto a floor for 2 s of scene time, once through the scene model
// (CScene::Simulate, 20 ms frames) and once on bare Bullet with the same internal step. The ratio
// is the cost of the scene model and the kit over Bullet itself.
//
// Both sides do the same work: the same bodies (unit boxes with the kit's margin 0.01 and mass 1,
// the floor as the kit makes a plane volume: a box 2,000 wide and 0.02 thick with margin 0.0025),
// the same materials (friction 0.5, restitution 0: the boxes land and settle into a pile), the same
// gravity, sleep speeds, continuous collision and solver settings. The kit's own work on top is
// what the ratio shows: its per-step passes (contacts for the listeners, damping) and the scene
// model's frame.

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
#include "platform/physics/BulletKitSettings.h"

namespace {

constexpr int kBoxes = 1000;
constexpr int kSide = 10; // boxes per row and column of each layer
constexpr double kStep = 1.0 / 120.0;
constexpr float kRoughness = 0.5f;
constexpr float kStiffness = 0.0f;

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
        floor->SetRoughness(kRoughness);
        floor->SetStiffness(kStiffness);
        floor->SetVolume(std::make_unique<CVolPlan>("plane"));
        CSolid* f = floor.get();
        scene.AddSolid(std::move(floor));
        f->BuildVolumeShape();
        f->CreateBody();
        for (int i = 0; i < kBoxes; ++i) {
            auto box = std::make_unique<CSolid>("box", &scene);
            box->SetPosition(box_position(i));
            box->SetRoughness(kRoughness);
            box->SetStiffness(kStiffness);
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
        world.setGravity(btVector3(0, double(-9.81f), 0));
        world.getSolverInfo().m_splitImpulsePenetrationThreshold = 0.0;
        world.setForceUpdateAllAabbs(false);
        // The kit's plane volume: a thin box whose top face is y = 0.
        btBoxShape slab(btVector3(1000.0, 0.01, 1000.0));
        slab.setMargin(0.0025);
        btTransform slabPose;
        slabPose.setIdentity();
        slabPose.setOrigin(btVector3(0.0, double(-0.02f) / 2.0, 0.0));
        btDefaultMotionState slabState(slabPose);
        btRigidBody ground(0, &slabState, &slab);
        ground.setFriction(kRoughness);
        ground.setRestitution(kStiffness);
        world.addRigidBody(&ground, kGroupFixed, kGroupMovable);
        btBoxShape cube(btVector3(0.5, 0.5, 0.5));
        cube.setMargin(kHullMargin);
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
            btRigidBody& body = *bodies.back();
            body.setFriction(kRoughness);
            body.setRestitution(kStiffness);
            body.setSleepingThresholds(kSleepLinearSpeed, kSleepAngularSpeed);
            body.setCcdMotionThreshold(0.5 * 0.5);
            body.setCcdSweptSphereRadius(0.8 * 0.5);
            world.addRigidBody(&body, kGroupMovable, kGroupMovable | kGroupFixed | kGroupSensor);
        }
        // The kit adds bodies in an order that keeps the broad phase's tree shallow; the grid order
        // here would build a deep one, so it is rebuilt balanced, as the kit's would be.
        broadphase.optimize();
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
            std::printf("scene model / bare Bullet, matched: %.2f (target: at most 1.15)\n", m_scene / m_bullet);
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
