// 1,000 boxes falling onto a floor for 4 s of scene time, once through the scene model
// (CScene::Simulate, 20 ms frames) and once on bare Bullet with the same internal step. The ratio
// is the cost of the scene model and the kit over Bullet itself.
//
// Both sides do the same work: the same bodies (unit boxes with the kit's margin 0.01 and mass 1,
// the floor as the kit makes a plane volume: a box 2,000 wide and 0.02 thick with margin 0.0025),
// the same materials (friction 0.5, restitution 0: the boxes land, settle into a pile and fall
// asleep after about 3 s), the same gravity, collision filters, sleep speeds, continuous collision
// and solver settings (iterations until the pushes balance, full warm start, one island at a time,
// the tolerated overlap), and a balanced broad phase. The kit's solver sets up elastic contacts its
// own way; for these inelastic boxes it leaves every contact as Bullet's solver sets it (it only
// spares the push out of an overlap that the bodies leave by themselves), so bare Bullet keeps its
// stock solver and both sides simulate the same pile. Each side measures where it ended, the
// height of the pile and how many boxes sleep, and the pair's second side fails when the two
// disagree. The kit's own work on top is what the ratio shows: its per-step passes (contacts for
// the solver and for the listeners, the rest rule that keeps moving bodies awake, damping) and the
// scene model's frame.
//
// The second pair gives every box a collide event on the floor: the scene model reports each
// impact to the event (the kit reads the contact manifolds after every step), and bare Bullet walks
// the same manifolds after every step to find the pairs that started touching.
//
// The third pair times the first frame of a large scene of falling boxes at two sizes, the part of
// vt_scene_bench's load to first frame that the physics takes, and prints how each side grows;
// the last benchmark times taking the scene model's side apart again.

#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/events/CollideEvent.h"
#include "core/forces/GravityForce.h"
#include "core/Scene.h"
#include "core/solids/Solid.h"
#include "core/volumes/VolBox.h"
#include "core/volumes/VolPlan.h"
#include "platform/physics/BulletKitSettings.h"
#include "platform/physics/BulletSolverSettings.h"
#include "platform/physics/PhysicsKit.h"

namespace {

constexpr int kBoxes = 1000;
constexpr int kSide = 10; // boxes per row and column of each layer
constexpr double kStep = 1.0 / 120.0;
constexpr int kMilliseconds = 4000; // of scene time
constexpr float kRoughness = 0.5f;
constexpr float kStiffness = 0.0f;

// Where a side's pile ended: the highest box centre and the boxes at rest (no speed at all).
struct EndState {
    double height = 0.0;
    int sleeping = 0;
};

std::map<std::string, EndState> g_endStates; // by benchmark

void Record(benchmark::State& state, const std::string& side, const EndState& end, const char* other)
{
    g_endStates[side] = end;
    state.counters["height"] = end.height;
    state.counters["sleeping"] = end.sleeping;
    auto it = other ? g_endStates.find(other) : g_endStates.end();
    if (it != g_endStates.end() &&
        (std::abs(it->second.height - end.height) > 0.01 || it->second.sleeping != end.sleeping)) {
        const std::string message = "the sides ended apart: " + std::string(other) + " with height " +
                                    std::to_string(it->second.height) + " and " +
                                    std::to_string(it->second.sleeping) + " asleep, " + side + " with " +
                                    std::to_string(end.height) + " and " + std::to_string(end.sleeping);
        state.SkipWithError(message.c_str());
    }
}

void ApplySolverSettings(btDiscreteDynamicsWorld& world)
{
    apply_kit_solver_settings(world.getSolverInfo());
}

Point box_position(int i)
{
    int layer = i / (kSide * kSide), row = (i / kSide) % kSide, column = i % kSide;
    return Point(float(column) * 1.5f - 7.0f, 1.0f + float(layer) * 1.5f, float(row) * 1.5f - 7.0f);
}

// The scene model's world; with events, every box reports its impacts on the floor.
void BuildScene(CScene& scene, bool events)
{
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
        if (events) {
            auto e = std::make_unique<CCollideEvent>();
            e->SetName("hit");
            e->SetHandler("onHit");
            e->SetTargets("floor");
            e->SetOwner(b);
            CEvent* filed = e.get();
            b->AddEvent(std::move(e));
            scene.FileEvent(filed);
        }
        b->BuildVolumeShape();
        b->CreateBody();
    }
    scene.SetRunning(true);
}

void RunScene(benchmark::State& state, bool events)
{
    std::size_t scriptBytes = 0;
    EndState end;
    for (auto _ : state) {
        state.PauseTiming();
        CScene scene;
        BuildScene(scene, events);
        state.ResumeTiming();
        for (int t = 0; t <= kMilliseconds; t += 20) {
            scene.Simulate(t);
            if (events)
                scriptBytes += scene.GetCollisionEventScript().size();
        }
        state.PauseTiming();
        end = EndState();
        for (int i = 0; i < scene.GetSolidCount(); ++i) {
            const CPhysBody* body = scene.GetSolid(i)->GetBody();
            if (!body || body->IsFixed())
                continue;
            end.height = std::max(end.height, body->GetPosition()[1]);
            end.sleeping += body->GetLinearVelocity() == PhysVec3{0.0, 0.0, 0.0} &&
                            body->GetAngularVelocity() == PhysVec3{0.0, 0.0, 0.0};
        }
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(scriptBytes);
    Record(state, events ? "BM_SceneModelCollideEvents" : "BM_SceneModel", end,
           events ? "BM_BareBulletContacts" : "BM_BareBullet");
}

void BM_SceneModel(benchmark::State& state)
{
    RunScene(state, false);
}

void BM_SceneModelCollideEvents(benchmark::State& state)
{
    RunScene(state, true);
}

// Bare Bullet's world with the same boxes; with contacts, every step ends with a walk over the
// manifolds that keeps the sorted set of touching pairs and counts the pairs new to it.
void RunBullet(benchmark::State& state, bool contacts)
{
    std::size_t started = 0;
    EndState end;
    for (auto _ : state) {
        state.PauseTiming();
        btDefaultCollisionConfiguration config;
        btCollisionDispatcher dispatcher(&config);
        btDbvtBroadphase broadphase;
        btSequentialImpulseConstraintSolver solver;
        btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
        world.setGravity(btVector3(0, double(-9.81f), 0));
        ApplySolverSettings(world);
        world.setForceUpdateAllAabbs(false);
        // The same world as the kit makes: the plane volume's thin slab, boxes with the kit's
        // margins, material, filters, sleep speeds and swept spheres.
        btBoxShape slab(btVector3(1000, 0.01, 1000));
        slab.setMargin(0.0025);
        btTransform below;
        below.setIdentity();
        below.setOrigin(btVector3(0, double(-0.02f) / 2.0, 0));
        btRigidBody::btRigidBodyConstructionInfo groundInfo(0, nullptr, &slab);
        groundInfo.m_startWorldTransform = below;
        btRigidBody ground(groundInfo);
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
            body.setCcdMotionThreshold(0.25);
            body.setCcdSweptSphereRadius(0.4);
            world.addRigidBody(&body, kGroupMovable, kGroupMovable | kGroupFixed | kGroupSensor);
        }
        // The kit adds bodies in an order that keeps the broad phase's tree shallow; the grid order
        // here would build a deep one, so it is rebuilt balanced, as the kit's would be.
        broadphase.optimize();
        using Pair = std::pair<std::uintptr_t, std::uintptr_t>;
        std::vector<Pair> touching, found, fresh;
        state.ResumeTiming();
        for (int step = 0; step < kMilliseconds * 120 / 1000; ++step) {
            world.stepSimulation(kStep, 0, kStep);
            if (!contacts)
                continue;
            found.clear();
            for (int m = 0; m < dispatcher.getNumManifolds(); ++m) {
                const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
                if (manifold->getNumContacts() == 0)
                    continue;
                const auto a = reinterpret_cast<std::uintptr_t>(manifold->getBody0());
                const auto b = reinterpret_cast<std::uintptr_t>(manifold->getBody1());
                found.emplace_back(std::min(a, b), std::max(a, b));
            }
            std::sort(found.begin(), found.end());
            fresh.clear();
            std::set_difference(found.begin(), found.end(), touching.begin(), touching.end(),
                                std::back_inserter(fresh));
            started += fresh.size();
            touching.swap(found);
        }
        state.PauseTiming();
        end = EndState();
        for (auto& body : bodies) {
            end.height = std::max(end.height, double(body->getCenterOfMassPosition().y()));
            end.sleeping += body->getLinearVelocity().isZero() && body->getAngularVelocity().isZero();
            world.removeRigidBody(body.get());
        }
        world.removeRigidBody(&ground);
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(started);
    Record(state, contacts ? "BM_BareBulletContacts" : "BM_BareBullet", end,
           contacts ? "BM_SceneModelCollideEvents" : "BM_SceneModel");
}

void BM_BareBullet(benchmark::State& state)
{
    RunBullet(state, false);
}

void BM_BareBulletContacts(benchmark::State& state)
{
    RunBullet(state, true);
}

// The first frame of a freshly loaded scene, as vt_scene_bench's box scene has it: n unit boxes
// with a collide event each, 2 apart in rows of 100, falling; nothing touches. The scene model's
// side is its first 20 ms frame (the kit enters the bodies into the world, then takes two steps);
// bare Bullet's side adds the same bodies in a shuffled order (a balanced tree, as the kit's
// entry makes) and takes the same two steps. Both build their bodies before the clock starts.
Point first_frame_position(int i)
{
    return Point(float(i % 100) * 2.0f, float(i / 100) * 2.0f, 0.0f);
}

std::unique_ptr<CScene> first_frame_scene(int n)
{
    auto scene = std::make_unique<CScene>();
    scene->AddGlobalForce(std::make_unique<CGravityForce>(scene.get()));
    for (int i = 0; i < n; ++i) {
        auto box = std::make_unique<CSolid>("box", scene.get());
        box->SetPosition(first_frame_position(i));
        box->SetVolume(std::make_unique<CVolBox>("v"));
        CSolid* b = box.get();
        scene->AddSolid(std::move(box));
        auto e = std::make_unique<CCollideEvent>();
        e->SetName("hit");
        e->SetHandler("onHit");
        e->SetTargets("all");
        e->SetOwner(b);
        CEvent* filed = e.get();
        b->AddEvent(std::move(e));
        scene->FileEvent(filed);
        b->BuildVolumeShape();
        b->CreateBody();
    }
    scene->SetRunning(true);
    return scene;
}

void BM_SceneFirstFrame(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = first_frame_scene(int(state.range(0)));
        state.ResumeTiming();
        scene->Simulate(0);
        scene->Simulate(20);
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}

// Taking the same scene apart after its first frame, solid by solid (linear: 4 times the time for
// 4 times the solids).
void BM_SceneUnload(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = first_frame_scene(int(state.range(0)));
        scene->Simulate(0);
        scene->Simulate(20);
        state.ResumeTiming();
        scene.reset();
    }
}

void BM_BareFirstFrame(benchmark::State& state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto config = std::make_unique<btDefaultCollisionConfiguration>();
        auto dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
        auto broadphase = std::make_unique<btDbvtBroadphase>();
        auto solver = std::make_unique<btSequentialImpulseConstraintSolver>();
        auto world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                               config.get());
        world->setGravity(btVector3(0, double(-9.81f), 0));
        ApplySolverSettings(*world);
        world->setForceUpdateAllAabbs(false);
        btBoxShape cube(btVector3(0.5, 0.5, 0.5));
        cube.setMargin(kHullMargin);
        btVector3 inertia;
        cube.calculateLocalInertia(1.0, inertia);
        std::vector<std::unique_ptr<btRigidBody>> bodies;
        for (int i = 0; i < n; ++i) {
            const Point p = first_frame_position(i);
            btRigidBody::btRigidBodyConstructionInfo info(1.0, nullptr, &cube, inertia);
            info.m_startWorldTransform.setIdentity();
            info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
            bodies.push_back(std::make_unique<btRigidBody>(info));
            bodies.back()->setSleepingThresholds(kSleepLinearSpeed, kSleepAngularSpeed);
            bodies.back()->setCcdMotionThreshold(0.25);
            bodies.back()->setCcdSweptSphereRadius(0.4);
        }
        std::vector<btRigidBody*> order;
        for (auto& body : bodies)
            order.push_back(body.get());
        std::uint32_t random = 0x9e3779b9u;
        for (std::size_t i = order.size() - 1; i > 0; --i) {
            random = random * 1664525u + 1013904223u;
            std::swap(order[i], order[std::size_t((std::uint64_t(random) * (i + 1)) >> 32)]);
        }
        state.ResumeTiming();
        for (btRigidBody* body : order)
            world->addRigidBody(body, kGroupMovable, kGroupMovable | kGroupFixed | kGroupSensor);
        world->stepSimulation(kStep, 0, kStep);
        world->stepSimulation(kStep, 0, kStep);
        state.PauseTiming();
        world.reset(); // takes the bodies' proxies out of the broad phase
        bodies.clear();
        state.ResumeTiming();
    }
}

// Three iterations a run, seven runs; the fastest run is the one least disturbed by whatever else
// the machine does, so the ratios compare the fastest runs.
void Measure(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(7)->ReportAggregatesOnly(true);
    b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

} // namespace

BENCHMARK(BM_SceneModel)->Apply(Measure);
BENCHMARK(BM_BareBullet)->Apply(Measure);
BENCHMARK(BM_SceneModelCollideEvents)->Apply(Measure);
BENCHMARK(BM_BareBulletContacts)->Apply(Measure);
BENCHMARK(BM_SceneFirstFrame)->Arg(8000)->Arg(32000)->Apply(Measure);
BENCHMARK(BM_BareFirstFrame)->Arg(8000)->Arg(32000)->Apply(Measure);
BENCHMARK(BM_SceneUnload)->Arg(8000)->Arg(32000)->Apply(Measure);

namespace {

// Prints the runs as usual, then the scene model's fastest run over bare Bullet's for each pair.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        Ratio("scene model / bare Bullet, matched", "BM_SceneModel", "BM_BareBullet");
        Ratio("with collide events / with the manifold walk", "BM_SceneModelCollideEvents", "BM_BareBulletContacts");
        Growth("first frame, scene model", "BM_SceneFirstFrame");
        Growth("first frame, bare Bullet", "BM_BareFirstFrame");
        Growth("scene model, unload", "BM_SceneUnload");
    }

private:
    void Ratio(const char* what, const std::string& scene, const std::string& bullet)
    {
        auto s = m_times.find(scene + "/iterations:3/repeats:7_min");
        auto b = m_times.find(bullet + "/iterations:3/repeats:7_min");
        if (s != m_times.end() && b != m_times.end() && b->second > 0)
            std::printf("%s: %.2f (target: at most 1.15)\n", what, s->second / b->second);
    }

    // 32,000 bodies over 8,000 (4 is linear).
    void Growth(const char* what, const std::string& name)
    {
        auto small = m_times.find(name + "/8000/iterations:3/repeats:7_min");
        auto large = m_times.find(name + "/32000/iterations:3/repeats:7_min");
        if (small != m_times.end() && large != m_times.end() && small->second > 0)
            std::printf("32,000 over 8,000 bodies, %s: %.2f\n", what, large->second / small->second);
    }

    std::map<std::string, double> m_times;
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
