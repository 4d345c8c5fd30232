// Frames of the OpenGL renderer, headless at 640 x 480, next to a bare loop that calls the same
// display lists in the same context at the same transforms (clear, one matrix per solid, the
// material and geometry lists, swap), the two taking turns frame by frame. Counters: "fps" of the renderer, "bare_fps" of the loop and
// "ratio", the renderer's frame time over the loop's; the renderer's own per-frame work (scene
// step, node refresh, settings, particles, drawing through nodes and records) is what the ratio
// shows above 1.
//
// The argument picks the scene:
//   0  2,000 primitives (cubes), fixed, in a grid;
//   1  one model of 500,000 triangles (a 500 x 500 grid of quads, one material).

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <GL/gl.h>

#include "core/geoms/GeomCube.h"
#include "core/geoms/GeomURL.h"
#include "core/RenderNode.h"
#include "core/Scene.h"
#include "core/solids/Solid.h"
#include "core/solids/SolidCamera.h"
#include "core/solids/SolidDirLight.h"
#include "geometry/model/QEMReader.h"
#include "platform/win32/HeadlessControl.h"
#include "platform/win32/Win32.h"
#include "platform/wgl/Wgl.h"
#include "player/GLDrawable.h"
#include "player/GLResourceCache.h"
#include "player/GLSolid.h"
#include "player/WinGLRenderer.h"
#include "support/ModelFixtures.h"
#include "support/QemWriter.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 640;
constexpr int kHeight = 480;

struct Bench {
    HWND window = nullptr;
    std::unique_ptr<CScene> scene;
    std::shared_ptr<CQEMReader> model;
    std::unique_ptr<CWinGLRenderer> renderer;
};

void add_camera(CScene& scene, const Point& eye)
{
    auto camera = std::make_unique<CSolidCamera>("camera", &scene);
    camera->SetPosition(eye);
    camera->SetTargetPoint(Point(0, 0, 0));
    camera->SetFixed(true);
    scene.AddSolid(std::move(camera));
    auto light = std::make_unique<CSolidDirLight>("light", &scene);
    light->SetDirection(Point(1, 2, 3));
    light->SetFixed(true);
    scene.AddSolid(std::move(light));
}

void add_solid(CScene& scene, const char* name, std::unique_ptr<CGeom> geometry, const Point& position)
{
    auto solid = std::make_unique<CSolid>(name, &scene);
    solid->SetPosition(position);
    solid->SetFixed(true);
    geometry->SetOwner(solid.get());
    solid->SetGeometry(std::move(geometry));
    CSolid* raw = solid.get();
    scene.AddSolid(std::move(solid));
    raw->CreateBody();
}

std::unique_ptr<Bench> make_bench(int kind)
{
    auto b = std::make_unique<Bench>();
    headless_reset();
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = DefWindowProc;
    windowClass.lpszClassName = "RenderBench";
    RegisterClass(&windowClass);
    b->window = CreateWindow("RenderBench", "", WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, nullptr, nullptr, nullptr);
    b->renderer = std::make_unique<CWinGLRenderer>();
    if (b->renderer->Init(b->window, 0, 0, kWidth, kHeight) != 0)
        return nullptr;
    b->renderer->SetViewportSize(kWidth, kHeight);
    b->scene = std::make_unique<CScene>();
    CScene& scene = *b->scene;
    if (kind == 0) {
        add_camera(scene, Point(0, 20, 60));
        for (int i = 0; i < 2000; ++i) {
            auto cube = std::make_unique<CGeomCube>("cube", 1.0f);
            cube->SetColor(float(i % 7) / 7.0f, 0.5f, 1.0f - float(i % 5) / 5.0f);
            const Point p(float(i % 50) * 1.5f - 37.0f, 0.0f, float(i / 50) * 1.5f - 30.0f);
            std::string name = "s";
            name += std::to_string(i);
            add_solid(scene, name.c_str(), std::move(cube), p);
        }
    } else {
        std::vector<CQemWriter::Vec> points;
        std::vector<std::array<int, 3>> triangles;
        grid_mesh(500, 500, points, triangles);
        for (CQemWriter::Vec& p : points) {
            p.x = p.x / 50.0f - 5.0f;
            p.y = p.y / 50.0f - 5.0f;
        }
        CQemWriter w;
        CQemWriter::MaterialEntry material;
        w.Grou(1).Shap().Matl({material}).Itrs(points, triangles).ShapEnd().GrouEnd().Eof();
        const std::vector<unsigned char> file = w.Finish();
        b->model = std::make_shared<CQEMReader>(256);
        if (b->model->LoadMemory(file.data(), file.size()) != 0)
            return nullptr;
        add_camera(scene, Point(0, 0, 12));
        auto geometry = std::make_unique<CGeomURL>("model");
        CGeomURL* raw = geometry.get();
        add_solid(scene, "model", std::move(geometry), Point(0, 0, 0));
        raw->SetModel(b->model);
    }
    b->renderer->AttachScene(b->scene.get());
    b->renderer->SetAnimation(true);
    return b;
}

// The same lists at the same transforms, with nothing else: the frame a renderer cannot beat.
struct BareFrame {
    struct Item {
        float matrix[16];
        std::vector<std::array<unsigned, 2>> lists;
    };
    std::vector<Item> items;
    std::array<float, 16> view{};

    explicit BareFrame(Bench& b)
    {
        glGetFloatv(GL_MODELVIEW_MATRIX, view.data());
        CGLResourceCache* cache = b.renderer->GetResourceCache();
        for (int i = 0; i < b.scene->GetSolidCount(); ++i) {
            auto* node = dynamic_cast<CGLSolid*>(b.scene->GetSolid(i)->GetDrawable());
            auto* drawable = node ? dynamic_cast<CGLDrawable*>(node->GetAttached()) : nullptr;
            if (!drawable)
                continue;
            Item item;
            std::copy(node->GetMatrix(), node->GetMatrix() + 16, item.matrix);
            for (int r = 0; r < drawable->GetRecordCount(); ++r) {
                unsigned material = 0, geometry = 0;
                if (cache->GetRecordLists(drawable->GetFirstRecord() + r, material, geometry))
                    item.lists.push_back({material, geometry});
            }
            items.push_back(std::move(item));
        }
    }

    void Draw(HDC dc) const
    {
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(view.data());
        for (const Item& item : items) {
            glPushMatrix();
            glMultMatrixf(item.matrix);
            for (const auto& lists : item.lists) {
                if (lists[0])
                    glCallList(lists[0]);
                if (lists[1])
                    glCallList(lists[1]);
            }
            glPopMatrix();
        }
        SwapBuffers(dc);
    }
};

void BM_RenderFrame(benchmark::State& state)
{
    std::unique_ptr<Bench> b = make_bench(int(state.range(0)));
    if (!b) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    // Warm up: compiled state, first uploads.
    for (int i = 0; i < 3; ++i)
        b->renderer->DrawFrame();
    const BareFrame bare(*b);
    HDC dc = b->renderer->GetDeviceContext();
    for (int i = 0; i < 3; ++i)
        bare.Draw(dc);
    // The two sides take turns, frame by frame, so that whatever else the machine does at the
    // time weighs on both alike.
    int frames = 0;
    double rendererSeconds = 0.0, bareSeconds = 0.0;
    for (auto _ : state) {
        headless_advance_clock(20);
        const auto start = Clock::now();
        b->renderer->DrawFrame();
        const auto middle = Clock::now();
        bare.Draw(dc);
        const auto end = Clock::now();
        rendererSeconds += std::chrono::duration<double>(middle - start).count();
        bareSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
        ++frames;
    }

    state.counters["fps"] = double(frames) / rendererSeconds;
    state.counters["bare_fps"] = double(frames) / bareSeconds;
    state.counters["ratio"] = rendererSeconds / bareSeconds;
    state.counters["triangles"] = b->renderer->GetTriangleCount();
    b->renderer.reset();
    headless_reset();
}

BENCHMARK(BM_RenderFrame)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
