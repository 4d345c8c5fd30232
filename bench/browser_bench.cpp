// Steady frames of vantri-browser's own loop: the browser library hosts the real plug-in headless
// at 640 x 480, plays a scene of n fixed boxes (a cube drawn, a box volume) in a grid that a
// camera sees whole at every size, and each iteration runs the page for 20 ms of virtual time,
// which is one animation frame of the plug-in (its timer, the scene step, the renderer's frame and
// the buffer swap), as the program does. After the frames the window is painted once more and read
// back: a run whose frame does not show the boxes fails (counter "box_pixels": the share of the
// frame they cover).
//
// Counters: "frame_ms" (real time per frame), "faults" (minor page faults per frame: a heap that
// grows and shrinks around the driver's draw path shows here), "allocs" (operator new calls per
// frame, in the browser, the plug-in and the player; the driver's own malloc calls are not seen) and "ms_per_1000" (frame time per
// thousand boxes, flat when frames grow linearly). The second argument chooses whether the
// allocator is set up as the program sets it (1) or left at the C library's defaults (0); runs
// with 0 come first, since the settings cannot be undone within a process.

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

#include "bench/BenchSupport.h"
#include "bench/BoxPixels.h"
#include "browser/Browser.h"
#include "browser/BrowserMain.h"
#include "platform/wgl/WglControl.h"
#include "platform/win32/Paint.h"

namespace {

std::atomic<long> g_allocations{0};

} // namespace

// Counted, otherwise the usual allocation. The plug-in is loaded into this process and binds its
// operator new to the program's, so its allocations count too.
void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

// The replaced operator new allocates with malloc, so free is the matching release.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

using Clock = std::chrono::steady_clock;

class SceneFolder {
public:
    explicit SceneFolder(int boxes)
    {
        std::ofstream out(Path());
        // The grid is 400 wide and at most 320 high around (0, 0, -200); the camera sees all of it.
        out << "<Scene id=\"world\">\n"
            << "  <SolidCamera id=\"camera\" fixed=\"1\" position=\"0 0 240\" targetPoint=\"0 0 -200\"/>\n";
        const int side = 200;
        for (int i = 0; i < boxes; ++i)
            out << "  <Solid id=\"s" << i << "\" fixed=\"1\" position=\"" << (i % side) * 2 - side << " "
                << (i / side) * 2 - boxes / side << " -200\"><GeomCube id=\"g" << i
                << "\" length=\"1\" color=\"0.5 0.5 1\"/><VolBox id=\"v" << i
                << "\" lengthX=\"1\" lengthY=\"1\" lengthZ=\"1\"/></Solid>\n";
        out << "</Scene>\n";
    }
    SceneFolder(const SceneFolder&) = delete;
    SceneFolder& operator=(const SceneFolder&) = delete;
    const std::string& Folder() const { return m_folder.Path(); }
    std::string Path() const { return m_folder.File("scene.xml"); }

private:
    BenchFolder m_folder{"vt-browser-bench"};
};

long minor_faults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

void BM_BrowserFrame(benchmark::State& state)
{
    const int boxes = int(state.range(0));
    if (state.range(1) != 0)
        browser_set_up_allocator();
    SceneFolder scene(boxes);
    BrowserConfig config;
    config.headless = true;
    config.baseFolder = scene.Folder();
    config.keepLog = false;
    CBrowser browser(config);
    std::string error;
    if (!browser.Open(error) || browser.Embed(scene.Path(), {}, "player", error) < 0) {
        state.SkipWithError(error.c_str());
        return;
    }
    while (browser.GetPendingStreamCount() > 0 && browser.GetLoadError().empty())
        browser.Run(10);
    // Past the first frames: the scene built, the display lists compiled, the first steps taken.
    browser.Run(200);
    const long faultsBefore = minor_faults();
    const long allocationsBefore = g_allocations.load();
    double seconds = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        browser.Run(20);
        const std::chrono::duration<double> elapsed = Clock::now() - start;
        state.SetIterationTime(elapsed.count());
        seconds += elapsed.count();
    }
    const double frames = double(state.iterations());
    const double shown = box_pixel_share(browser);
    if (shown < 0.01) {
        state.SkipWithError(shown < 0.0 ? "no frame could be read back" : "the frame does not show the boxes");
        return;
    }
    state.counters["box_pixels"] = shown;
    state.counters["boxes"] = boxes;
    state.counters["frame_ms"] = seconds * 1000.0 / frames;
    state.counters["ms_per_1000"] = seconds * 1000.0 / frames / (boxes / 1000.0);
    state.counters["faults"] = double(minor_faults() - faultsBefore) / frames;
    state.counters["allocs"] = double(g_allocations.load() - allocationsBefore) / frames;
}

BENCHMARK(BM_BrowserFrame)
    ->ArgsProduct({{8000, 16000, 32000}, {0}})
    ->ArgsProduct({{8000, 16000, 32000}, {1}})
    ->UseManualTime()
    ->Iterations(50)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
