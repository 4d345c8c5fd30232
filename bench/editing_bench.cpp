// Page-script edits of a loaded XML scene, the same work on both sides of each pair:
//
// - an attribute update by id in a scene of 1,000 and of 16,000 solids: a look-up that scanned the
//   document would show as a time that grows sixteenfold;
// - a cycle that creates a solid, appends, builds and removes it, in a fresh page and in one that
//   has already run 20,000 such cycles: a page that kept what it created would grow slower (and
//   bigger) the longer it runs. The "indexed" and "created" counters show that the cycles leave
//   the document's id index as they found it, "rss_kb_per_1000" how much the process grew.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "bench/QuietHost.h"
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

// A loaded scene of n fixed solids with a cube and a box volume each.
struct LoadedScene {
    explicit LoadedScene(int solids)
    {
        char folder[] = "/tmp/vt-editing-bench-XXXXXX";
        if (!mkdtemp(folder))
            std::abort();
        m_folder = folder;
        m_path = m_folder + "/scene.xml";
        {
            std::ofstream out(m_path);
            out << "<Scene id=\"world\">\n";
            for (int i = 0; i < solids; ++i) {
                std::string id = "s";
                id += std::to_string(i);
                out << "  <Solid id=\"" << id << "\" fixed=\"1\" position=\"" << (i % 100) * 2 << " " << (i / 100) * 2
                    << " 0\"><GeomCube id=\"" << id << "g\" length=\"1\"/><VolBox id=\"" << id << "v\"/></Solid>\n";
            }
            out << "</Scene>\n";
        }
        document.SetPlayer(&host);
        document.SetScene(scene);
        document.SetSourceFile(m_path);
        if (!document.Load() || scene.GetSolidCount() != solids)
            std::abort();
    }
    ~LoadedScene()
    {
        std::remove(m_path.c_str());
        rmdir(m_folder.c_str());
    }

    CXercesPlatform platform;
    QuietHost host;
    CScene scene;
    CXercesSceneDocument document;

private:
    std::string m_folder;
    std::string m_path;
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

} // namespace

BENCHMARK(BM_UpdateAttributeById)->Arg(1000)->Arg(16000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CreateAppendBuildRemove)->Arg(0)->Arg(20000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
