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
//   16,000 solids (goal: at most 1.3), beside that of the medians;
// - a page that creates a solid and removes it before appending it, after 0 and 20,000 earlier
//   cycles: "heap_bytes_per_cycle" is how much the heap grew per measured cycle (goal: 0), and
//   "created" how many elements still count as created at the end (goal: 0);
// - a chain of solids built from the top down, each new one appended below the last, 1,000 and
//   4,000 calls long: "depth" is how deep the chain got, and "us_per_call" grew with the chain
//   while an append climbed all of it (goal: the same at both lengths);
// - a page that makes solids and sets a megabyte of text on each, keeping it (0) or clearing it
//   again (1), for up to 400 solids: "steps" is how many it did before a call was refused,
//   "held_mb" what the page's edits then held in the document (goal: within its 128 MB bound),
//   "xerces_mb" what a bare Xerces document held after the same 400 steps with no bound;
// - parameters of one solid, 1,000 and 10,000 of them: each iteration sets one of them anew and
//   reads another ("us_per_call"); a call that looked through the solid's children would show as
//   a time that grows tenfold ("scans_per_call": children looked through per call, goal: 0).

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <xercesc/dom/DOM.hpp>

#include "bench/BenchSupport.h"
#include "bench/QuietHost.h"
#include "browser/Browser.h"
#include "core/Scene.h"
#include "player/Player.h"
#include "player/XercesPlatform.h"
#include "platform/xml/XmlHeapMeter.h"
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

void BM_CreateAndRemoveUnappended(benchmark::State& state)
{
    LoadedScene loaded(1000);
    CXercesSceneDocument& doc = loaded.document;
    auto cycle = [&doc] {
        doc.CreateNode("Solid", "visitor");
        doc.SetAttribute("visitor", "position", "0 5 0");
        doc.RemoveXMLNode("visitor");
    };
    for (int i = 0; i < state.range(0); ++i)
        cycle();
    const double heapBefore = double(mallinfo2().uordblks);
    for (auto _ : state)
        cycle();
    state.counters["heap_bytes_per_cycle"] = (double(mallinfo2().uordblks) - heapBefore) / double(state.iterations());
    state.counters["earlier_cycles"] = double(state.range(0));
    state.counters["created"] = double(doc.GetCreatedCount());
}

// Builds a chain of `calls` solids from the top down; answers how deep the chain got.
std::size_t build_chain(CXercesSceneDocument& doc, int calls)
{
    std::string above = "world";
    std::size_t depth = 0;
    for (int i = 0; i < calls; ++i) {
        std::string id = "c";
        id += std::to_string(i);
        doc.CreateNode("Solid", id);
        doc.AppendChild(above, id);
        if (!doc.TakeRefusal().empty()) {
            doc.RemoveXMLNode(id);
            continue;
        }
        above = id;
        ++depth;
    }
    return depth;
}

void BM_BuildChainTopDown(benchmark::State& state)
{
    const int calls = int(state.range(0));
    double seconds = 0;
    std::size_t depth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto loaded = std::make_unique<LoadedScene>(10);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        depth = build_chain(loaded->document, calls);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        loaded.reset();
        state.ResumeTiming();
    }
    state.counters["depth"] = double(depth);
    state.counters["us_per_call"] = seconds * 1e6 / double(state.iterations()) / double(calls);
}

// A bare Xerces document on a meter of its own, given `steps` elements with a megabyte of text set
// on each and kept or cleared again: the bytes it holds beyond its start.
double bare_xerces_bytes(int steps, bool cleared)
{
    using namespace XERCES_CPP_NAMESPACE;
    auto heap = std::make_shared<CXmlHeapMeter>();
    DOMDocument* document = DOMImplementation::getImplementation()->createDocument(heap.get());
    DOMElement* root = document->createElement(u"Scene");
    document->appendChild(root);
    const std::size_t start = heap->InUse();
    const std::u16string big(std::size_t(1) << 20, u'x');
    for (int i = 0; i < steps; ++i) {
        DOMElement* element = document->createElement(u"Solid");
        root->appendChild(element);
        element->setAttribute(u"note", big.c_str());
        if (cleared)
            element->setAttribute(u"note", u"");
    }
    const double held = double(heap->InUse() - start);
    document->release();
    return held;
}

void BM_PageTexts(benchmark::State& state)
{
    const bool cleared = state.range(0) != 0;
    const std::string big(std::size_t(1) << 20, 'x');
    int steps = 0;
    double held = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto loaded = std::make_unique<LoadedScene>(10);
        state.ResumeTiming();
        CXercesSceneDocument& doc = loaded->document;
        for (steps = 0; steps < 400; ++steps) {
            std::string id = "t";
            id += std::to_string(steps);
            doc.CreateNode("Solid", id);
            doc.SetAttribute(id, "note", big);
            if (cleared)
                doc.SetAttribute(id, "note", "");
            if (!doc.TakeRefusal().empty())
                break;
        }
        held = double(doc.GetEditHold().bytes);
        state.PauseTiming();
        loaded.reset();
        state.ResumeTiming();
    }
    state.counters["steps"] = steps;
    state.counters["held_mb"] = held / (1 << 20);
    CXercesPlatform platform;
    state.counters["xerces_mb"] = bare_xerces_bytes(400, cleared) / (1 << 20);
}

} // namespace

void BM_ExtraParams(benchmark::State& state)
{
    LoadedScene loaded(100);
    CXercesSceneDocument& doc = loaded.document;
    const int n = int(state.range(0));
    // "p" and the number, made without operator+ (GCC 12 warns wrongly about its copy).
    auto name = [](int i) {
        std::string text = "p";
        text += std::to_string(i);
        return text;
    };
    for (int i = 0; i < n; ++i)
        doc.SetExtraParam("s50", name(i), "v");
    const double scansBefore = double(doc.GetParamScans());
    long step = 0;
    for (auto _ : state) {
        doc.SetExtraParam("s50", name(int(step * 7919 % n)), std::to_string(step));
        if (doc.GetExtraParam("s50", name(int(step * 104729 % n))).empty())
            std::abort();
        ++step;
    }
    state.counters["params"] = n;
    state.counters["scans_per_call"] = (double(doc.GetParamScans()) - scansBefore) / (2.0 * double(state.iterations()));
}

BENCHMARK(BM_UpdateAttributeById)->Arg(1000)->Arg(16000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExtraParams)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CreateAppendBuildRemove)->Arg(0)->Arg(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageCycleGrowth)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CreateAndRemoveUnappended)->Arg(0)->Arg(20000)->Iterations(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildChainTopDown)->Arg(1000)->Arg(4000)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageTexts)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
