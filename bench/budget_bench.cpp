// What a unit of a scene's work budget costs, for each way a file or a page turns its data into
// work, from small sizes to the limit: the charge is fair when the time per unit charged
// (`ns_per_unit`) stays flat as the size grows. Each benchmark does the work the charge pays for
// and checks that it was done (`units` is what was charged):
//
//   BM_OwnTriangles/N     reading and building a grid of N x N quads as triangles (own data)
//   BM_Subdivision/L      reading and building a Catmull-Clark sheet refined L times
//   BM_CombFace/T         reading and triangulating a comb face of T teeth (the tessellator's sweep)
//   BM_Materials/M        reading M materials
//   BM_Animation/C        reading C animation commands and drawing a frame's matrix from them
//   BM_DrawnGrid/N        an instance's display lists of a grid of N x N quads (one material)
//   BM_DrawnMaterials/M   an instance's display lists of M triangles of a material each
//   BM_Text/C             an extruded bold text of C characters, built, compiled and drawn once
//   BM_Volume/P           a collision volume of P pieces in a line (its balanced tree included)
//
//   build/release/bench/vt_budget_bench

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/geoms/GeomURL.h"
#include "core/RenderNode.h"
#include "core/Scene.h"
#include "core/solids/Solid.h"
#include "core/solids/SolidCamera.h"
#include "core/text/FontList.h"
#include "core/text/GeomText.h"
#include "core/text/TextMesh.h"
#include "geometry/model/ModelAnimation.h"
#include "geometry/model/QEMReader.h"
#include "platform/physics/PhysicsKit.h"
#include "platform/win32/HeadlessControl.h"
#include "platform/win32/Win32.h"
#include "player/FontGlyphSource.h"
#include "player/GLDrawable.h"
#include "player/WinGLRenderer.h"
#include "support/BudgetFixtures.h"
#include "support/ModelFixtures.h"
#include "support/QemWriter.h"

namespace {

using Clock = std::chrono::steady_clock;

// Time per unit over the timed part of every iteration.
struct PerUnit {
    double seconds = 0;
    std::int64_t units = 0;

    template <class F>
    void Time(F&& work)
    {
        const auto start = Clock::now();
        units += work();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    void Report(benchmark::State& state) const
    {
        state.counters["units"] = double(units) / double(state.iterations());
        state.counters["ns_per_unit"] = units > 0 ? seconds * 1e9 / double(units) : 0.0;
    }
};

// Loads a file and builds every shape as the renderer's first request does; the units charged.
std::int64_t read_and_build(const std::vector<unsigned char>& file, benchmark::State& state)
{
    CQEMReader reader(256);
    if (reader.LoadMemory(file.data(), file.size()) != 0) {
        state.SkipWithError(("the file was refused: " + reader.GetError()).c_str());
        return 0;
    }
    std::int64_t made = 0;
    for (int i = 0; i < reader.m_numShapes; ++i)
        made += reader.GetTriangleCount(i) + reader.GetVertexCount(i);
    if (made <= 0 && reader.GetAnimation() == nullptr && reader.GetMaterialCount(0) <= 1)
        state.SkipWithError("nothing was built");
    return reader.GetWork();
}

template <class File>
void bench_read(benchmark::State& state, File file)
{
    const std::vector<unsigned char> bytes = file(int(state.range(0)));
    PerUnit per;
    for (auto _ : state)
        per.Time([&] { return read_and_build(bytes, state); });
    per.Report(state);
}

void BM_OwnTriangles(benchmark::State& state)
{
    bench_read(state, [](int n) { return grid_model(n, n); });
}
BENCHMARK(BM_OwnTriangles)->Arg(32)->Arg(100)->Arg(320)->Arg(1000)->Arg(1600)->Unit(benchmark::kMillisecond);

void BM_Subdivision(benchmark::State& state)
{
    bench_read(state, [](int level) { return subdivided_sheets_model(1, 65, 63, level, 2); });
}
BENCHMARK(BM_Subdivision)->DenseRange(1, 4)->Unit(benchmark::kMillisecond);

void BM_CombFace(benchmark::State& state)
{
    bench_read(state, comb_face_model);
}
BENCHMARK(BM_CombFace)->Arg(50)->Arg(100)->Arg(250)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_Materials(benchmark::State& state)
{
    bench_read(state, [](int n) { return materials_model(n, 1); });
}
BENCHMARK(BM_Materials)->Arg(1000)->Arg(30000)->Arg(1000000)->Arg(8000000)->Unit(benchmark::kMillisecond);

void BM_Animation(benchmark::State& state)
{
    const std::vector<unsigned char> file = animation_model(int(state.range(0)), true);
    PerUnit per;
    for (auto _ : state)
        per.Time([&] {
            CQEMReader reader(256);
            reader.LoadMemory(file.data(), file.size());
            float matrix[16];
            if (!reader.GetAnimation() || reader.GetAnimation()->GetCommandCount() != state.range(0))
                state.SkipWithError("the commands were not read");
            else
                reader.GetAnimation()->NextFrame(matrix);
            return reader.GetWork();
        });
    per.Report(state);
}
BENCHMARK(BM_Animation)->Arg(1000)->Arg(30000)->Arg(1000000)->Arg(4000000)->Unit(benchmark::kMillisecond);

// A headless renderer of its own for the drawn instances.
struct Drawing {
    Drawing()
    {
        headless_reset();
        WNDCLASS windowClass{};
        windowClass.lpfnWndProc = DefWindowProc;
        windowClass.lpszClassName = "BudgetBench";
        RegisterClass(&windowClass);
        window = CreateWindow("BudgetBench", "", WS_VISIBLE, 0, 0, 320, 240, nullptr, nullptr, nullptr, nullptr);
        renderer = std::make_unique<CWinGLRenderer>();
        ready = renderer->Init(window, 0, 0, 320, 240) == 0;
        renderer->SetViewportSize(320, 240);
    }
    HWND window = nullptr;
    std::unique_ptr<CWinGLRenderer> renderer;
    bool ready = false;
};

Drawing& drawing()
{
    static Drawing d;
    return d;
}

// A scene with a camera and one fixed solid showing `geometry`.
std::unique_ptr<CScene> one_solid_scene(std::unique_ptr<CGeom> geometry, CSolid*& solid)
{
    auto scene = std::make_unique<CScene>();
    auto camera = std::make_unique<CSolidCamera>("camera", scene.get());
    camera->SetPosition(Point(0, 0, 50));
    camera->SetTargetPoint(Point(0, 0, 0));
    camera->SetFixed(true);
    scene->AddSolid(std::move(camera));
    auto owner = std::make_unique<CSolid>("s", scene.get());
    owner->SetFixed(true);
    geometry->SetOwner(owner.get());
    owner->SetGeometry(std::move(geometry));
    solid = owner.get();
    scene->AddSolid(std::move(owner));
    return scene;
}

// The first frame of a scene that shows the model once: what the instance's lists take to make
// (the model's own shapes are built before the frame, outside the timed part); and, apart
// (`frame_ns_per_unit`), a later frame, which draws them again.
void bench_drawn(benchmark::State& state, const std::vector<unsigned char>& file)
{
    Drawing& d = drawing();
    if (!d.ready) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    auto model = std::make_shared<CQEMReader>(256);
    model->LoadMemory(file.data(), file.size());
    for (int i = 0; i < model->m_numShapes; ++i)
        model->GetTriangleCount(i);
    PerUnit per, frame;
    for (auto _ : state) {
        auto geometry = std::make_unique<CGeomURL>("g");
        CGeomURL* raw = geometry.get();
        CSolid* solid = nullptr;
        std::unique_ptr<CScene> scene = one_solid_scene(std::move(geometry), solid);
        raw->SetModel(model);
        d.renderer->AttachScene(scene.get());
        std::int64_t charged = 0;
        per.Time([&] {
            d.renderer->DrawFrame();
            const auto* drawable = dynamic_cast<const CGLDrawable*>(solid->GetDrawable()->GetAttached());
            if (!drawable || drawable->GetRecordCount() == 0)
                state.SkipWithError("nothing was compiled");
            charged = drawable ? drawable->GetChargedWork() : 0;
            return charged;
        });
        frame.Time([&] {
            d.renderer->DrawFrame();
            return charged;
        });
        d.renderer->AttachScene(nullptr);
    }
    per.Report(state);
    state.counters["frame_ns_per_unit"] = frame.units > 0 ? frame.seconds * 1e9 / double(frame.units) : 0.0;
}

void BM_DrawnGrid(benchmark::State& state)
{
    bench_drawn(state, grid_model(int(state.range(0)), int(state.range(0))));
}
BENCHMARK(BM_DrawnGrid)->Arg(32)->Arg(100)->Arg(320)->Arg(1000)->Arg(1400)->Unit(benchmark::kMillisecond);

void BM_DrawnMaterials(benchmark::State& state)
{
    bench_drawn(state, materials_model(int(state.range(0)), int(state.range(0))));
}
BENCHMARK(BM_DrawnMaterials)->Arg(1000)->Arg(8000)->Arg(64000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_Text(benchmark::State& state)
{
    Drawing& d = drawing();
    if (!d.ready) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    CFontGlyphSource source;
    CFontList fonts;
    const std::string characters(std::size_t(state.range(0)), 'W');
    PerUnit per;
    for (auto _ : state) {
        auto text = std::make_unique<CGeomText>("t");
        CGeomText* raw = text.get();
        raw->SetDeviceContext(&source);
        raw->SetFontList(&fonts);
        raw->SetBold(true);
        raw->SetThickness(1.0f);
        raw->SetText(characters.c_str());
        CSolid* solid = nullptr;
        std::unique_ptr<CScene> scene = one_solid_scene(std::move(text), solid);
        per.Time([&] {
            raw->Rebuild();
            d.renderer->AttachScene(scene.get());
            d.renderer->DrawFrame();
            const auto* drawable = dynamic_cast<const CGLDrawable*>(solid->GetDrawable()->GetAttached());
            if (!drawable || drawable->GetChargedWork() == 0 ||
                raw->GetTextMesh()->GetCharacterCount() != state.range(0))
                state.SkipWithError("the text was not built");
            return scene->GetLimits().GetWorkUsed();
        });
        d.renderer->AttachScene(nullptr);
    }
    per.Report(state);
}
BENCHMARK(BM_Text)->Arg(16)->Arg(128)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

void BM_Volume(benchmark::State& state)
{
    const int pieces = int(state.range(0));
    PerUnit per;
    for (auto _ : state)
        per.Time([&] {
            CPhysCompoundBuilder builder;
            for (int i = 0; i < pieces; ++i) {
                const double x = i;
                builder.InsertPiece({{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}});
            }
            if (!builder.Compile())
                state.SkipWithError("no surface");
            return std::int64_t(pieces);
        });
    per.Report(state);
}
BENCHMARK(BM_Volume)->Arg(1000)->Arg(8000)->Arg(60000)->Arg(262144)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
