// Page-script edits of a loaded XML scene, the same work on both sides of each pair:
//
// - an attribute update by id in a scene of 1,000 and of 16,000 solids: a look-up that scanned the
//   document would show as a time that grows sixteenfold;
// - a cycle that creates a solid, appends, builds and removes it, in a fresh page and in one that
//   has already run 20,000 such cycles: a page that kept what it created would grow slower (and
//   bigger) the longer it runs. The "indexed" and "created" counters show that the cycles leave
//   the document's id index as they found it, "rss_kb_per_1000" how much the process grew;
// - the same cycle as a page runs it: the browser library hosts the real plug-in with two
//   instances in one page, one playing 1,000 solids and one 16,000, and a page function calls the
//   plug-in's natives (VTCreateNode, VTSetAttribute, VTAppendChild, VTUpdateNode, VTRemoveNode)
//   on each in turn. The instances are drawn and stepped before the cycles start, so the
//   renderer, the download manager and the page timers all hold the scene as they do in play.
//   "small_us" and "large_us" are the fastest cycles of each, "x_large" the growth from 1,000 to
//   16,000 solids (goal: at most 1.3), beside that of the medians.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/QuietHost.h"
#include "browser/Browser.h"
#include "core/Scene.h"
#include "player/Player.h"
#include "player/XercesPlatform.h"
#include "player/XercesSceneDocument.h"

namespace {

// Resident memory of this process in kilobytes (Linux).
double resident_kb()
{
    long pages = 0, resident = 0;
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (f) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / 1024.0;
}

// The scene of n fixed solids with a cube and a box volume each, written to path.
void write_scene(const std::string& path, int solids)
{
    std::ofstream out(path);
    out << "<Scene id=\"world\">\n";
    for (int i = 0; i < solids; ++i) {
        std::string id = "s";
        id += std::to_string(i);
        out << "  <Solid id=\"" << id << "\" fixed=\"1\" position=\"" << (i % 100) * 2 << " " << (i / 100) * 2
            << " 0\"><GeomCube id=\"" << id << "g\" length=\"1\"/><VolBox id=\"" << id << "v\"/></Solid>\n";
    }
    out << "</Scene>\n";
}

// A loaded scene of n fixed solids with a cube and a box volume each.
struct LoadedScene {
    explicit LoadedScene(int solids)
    {
        const std::string path = m_folder.File("scene.xml");
        write_scene(path, solids);
        document.SetPlayer(&host);
        document.SetScene(scene);
        document.SetSourceFile(path);
        if (!document.Load() || scene.GetSolidCount() != solids)
            std::abort();
    }
    CXercesPlatform platform;
    QuietHost host;
    CScene scene;
    CXercesSceneDocument document;

private:
    BenchFolder m_folder{"vt-editing-bench"};
};

void BM_UpdateAttributeById(benchmark::State& state)
{
    LoadedScene loaded(int(state.range(0)));
    // A solid in the middle of the document, so that a scan would pay half of it.
    std::string id = "s";
    id += std::to_string(state.range(0) / 2);
    int step = 0;
    for (auto _ : state) {
        loaded.document.UpdateXMLNodeAttr(id, "position", std::to_string(step++ % 7) + " 1 0");
    }
    state.counters["solids"] = double(state.range(0));
}

void create_append_build_remove(CXercesSceneDocument& doc)
{
    doc.CreateNode("Solid", "visitor");
    doc.SetAttribute("visitor", "position", "0 5 0");
    doc.AppendChild("world", "visitor");
    doc.CreateNode("GeomSphere", "visitorShape");
    doc.SetAttribute("visitorShape", "radius", "0.5");
    doc.AppendChild("visitor", "visitorShape");
    doc.UpdateXMLNode("visitor");
    doc.RemoveXMLNode("visitor");
}

void BM_CreateAppendBuildRemove(benchmark::State& state)
{
    LoadedScene loaded(1000);
    CXercesSceneDocument& doc = loaded.document;
    const double indexedBefore = double(doc.GetIndexedCount());
    for (int i = 0; i < state.range(0); ++i)
        create_append_build_remove(doc);
    const double residentBefore = resident_kb();
    for (auto _ : state)
        create_append_build_remove(doc);
    // Growth of the process while the measured cycles ran, per 1,000 cycles.
    state.counters["rss_kb_per_1000"] = (resident_kb() - residentBefore) * 1000.0 / double(state.iterations());
    state.counters["earlier_cycles"] = double(state.range(0));
    state.counters["indexed"] = double(doc.GetIndexedCount()) - indexedBefore;
    state.counters["created"] = double(doc.GetCreatedCount());
}

// The cycle as a page function: the natives that a page script reaches through the plug-in's
// Java peer, on the instance named by the argument.
const char* const kPageCycle = R"(
function cycle(player) {
  player.VTCreateNode("Solid", "visitor");
  player.VTSetAttribute("visitor", "position", "0 5 0");
  player.VTAppendChild("world", "visitor");
  player.VTCreateNode("GeomSphere", "visitorShape");
  player.VTSetAttribute("visitorShape", "radius", "0.5");
  player.VTAppendChild("visitor", "visitorShape");
  player.VTUpdateNode("visitor");
  player.VTRemoveNode("visitor");
}
)";

void BM_PageCycleGrowth(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    constexpr int kSmall = 1000, kLarge = 16000;
    const BenchFolder folder("vt-editing-bench");
    const std::string& base = folder.Path();
    write_scene(base + "/small.xml", kSmall);
    write_scene(base + "/large.xml", kLarge);
    std::vector<double> small, large;
    {
        BrowserConfig config;
        config.headless = true;
        config.baseFolder = base;
        config.keepLog = false;
        config.width = 320;
        config.height = 240;
        CBrowser browser(config);
        std::string error;
        if (!browser.Open(error) || browser.Embed("small.xml", {}, "small", error) < 0 ||
            browser.Embed("large.xml", {}, "large", error) < 0 || !browser.RunScript(kPageCycle, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        while (browser.GetPendingStreamCount() > 0 && browser.GetLoadError().empty())
            browser.Run(10);
        browser.Run(200); // both scenes built, drawn and stepped
        for (int i = 0; i < 50; ++i) {
            browser.RunScript("cycle(small); cycle(large);");
        }
        for (auto _ : state) {
            const auto t0 = Clock::now();
            browser.RunScript("cycle(small);");
            const auto t1 = Clock::now();
            browser.RunScript("cycle(large);");
            const auto t2 = Clock::now();
            small.push_back(std::chrono::duration<double>(t1 - t0).count());
            large.push_back(std::chrono::duration<double>(t2 - t1).count());
            state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
        }
        if (!browser.GetScriptErrors().empty())
            state.SkipWithError(browser.GetScriptErrors().front().c_str());
    }
    const double fastSmall = fastest(small);
    const double fastLarge = fastest(large);
    state.counters["small_us"] = fastSmall * 1e6;
    state.counters["large_us"] = fastLarge * 1e6;
    state.counters["x_large"] = fastLarge / fastSmall;
    state.counters["x_large_median"] = median(large) / median(small);
}

} // namespace

BENCHMARK(BM_UpdateAttributeById)->Arg(1000)->Arg(16000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CreateAppendBuildRemove)->Arg(0)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageCycleGrowth)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
