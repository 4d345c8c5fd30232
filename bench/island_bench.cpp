// The control's scene document on a data island of a page, as a page drives it:
//
// - loading an island of n solids without ids, at 10,000 to 80,000: a build whose look-ups of the
//   one (empty) id went through every element filed under it grew with the square of n
//   (`BigO` near N^2 then, near N now);
// - a page's editing tick, the same one on both sides: recolour a geometry, create a solid with a
//   geometry, append and build it, then remove it, and set an extra parameter. "heap_bytes_per_cycle" is how much the
//   process's heap grew per tick over the measured ticks, after a warm-up of 0 or 20,000 ticks: a
//   page that edits for an hour must stay flat.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <memory>
#include <string>

#include "core/Scene.h"
#include "hosts/activex/MSXMLSceneDocument.h"
#include "platform/html/HtmlPageObjects.h"
#include "platform/html/PageDocument.h"
#include "platform/html/PageWindow.h"
#include "platform/html/XmlIsland.h"

namespace {

// A page with one island and the control's scene document over it, owning the scene as the
// player does.
struct IslandPage {
    explicit IslandPage(const std::string& text)
    {
        auto element = std::make_unique<CXmlIsland>(window.GetDocument());
        element->SetAttribute("id", "scene");
        element->LoadInline(text);
        island = static_cast<CXmlIsland*>(window.GetDocument().GetDocumentElement().AppendChild(std::move(element)));
        document = std::make_unique<CMSXMLSceneDocument>();
        document->SetPage(html_document_object(window.GetDocument()).Get());
        document->SetScene(scene);
        document->SetSourceId("scene");
    }
    ~IslandPage() { document.reset(); }

    CPageWindow window;
    CXmlIsland* island = nullptr;
    CScene scene;
    std::unique_ptr<CMSXMLSceneDocument> document;
};

std::size_t heap_in_use()
{
    return mallinfo2().uordblks;
}

void BM_IslandLoadWithoutIds(benchmark::State& state)
{
    const int n = int(state.range(0));
    std::string text = "<Scene id=\"world\">";
    for (int i = 0; i < n; ++i)
        text += "<Solid/>";
    text += "</Scene>";
    IslandPage page(text);
    for (auto _ : state) {
        if (!page.document->Load())
            state.SkipWithError("the island did not load");
    }
    state.SetComplexityN(n);
}

void edit_tick(CMSXMLSceneDocument& doc, int tick)
{
    doc.UpdateXMLNodeAttr("boxShape", "color", tick % 2 ? "1 0 0" : "0 0 1");
    doc.CreateNode("Solid", "visitor");
    doc.SetAttribute("visitor", "position", "0 5 0");
    doc.CreateNode("GeomSphere", "visitorShape");
    doc.SetAttribute("visitorShape", "radius", "0.5");
    doc.AppendChild("visitor", "visitorShape");
    doc.AppendChild("world", "visitor");
    doc.UpdateXMLNode("visitor");
    doc.RemoveXMLNode("visitor");
    doc.SetExtraParam("box", "label", "tick " + std::to_string(tick));
}

void BM_IslandEditTick(benchmark::State& state)
{
    IslandPage page("<Scene id=\"world\"><Solid id=\"box\" fixed=\"1\"><GeomCube id=\"boxShape\" length=\"1\"/>"
                    "<VolBox id=\"boxVolume\"/></Solid></Scene>");
    if (!page.document->Load()) {
        state.SkipWithError("the island did not load");
        return;
    }
    int tick = 0;
    for (int i = 0; i < state.range(0); ++i)
        edit_tick(*page.document, tick++);
    const std::size_t before = heap_in_use();
    for (auto _ : state)
        edit_tick(*page.document, tick++);
    state.counters["heap_bytes_per_cycle"] =
        (double(heap_in_use()) - double(before)) / double(state.iterations());
    state.counters["earlier_cycles"] = double(state.range(0));
}

} // namespace

BENCHMARK(BM_IslandLoadWithoutIds)
    ->RangeMultiplier(2)
    ->Range(10000, 80000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(BM_IslandEditTick)->Arg(0)->Arg(20000)->Iterations(20000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
