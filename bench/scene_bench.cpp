// Loading an XML scene through the Xerces scene document, next to a bare parse of the same file
// by the same parser in the same run (the "parse_ms" counter; "ratio" is the load time over it).
// Each solid has a geometry, a volume and an event, and the parts find their owner by id, so a
// quadratic look-up would show as a time that grows fourfold when the scene doubles.
//
// The second argument picks what the solids are made of, which decides the physics share:
//   0  a cube drawn, a sphere volume: each body is a kit ball;
//   1  a cube drawn, a box volume: each body needs a convex hull from the kit;
//   2  a model drawn (GeomURL), a sphere volume: every solid waits for its model file, so the
//      load makes no body at all and shows the document and the model alone.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/LocalFileInputSource.hpp>

#include "core/Scene.h"
#include "player/Player.h"
#include "player/XMLErrorHandler.h"
#include "player/XercesPlatform.h"
#include "player/XercesSceneDocument.h"
#include "player/XercesSceneParser.h"
#include "player/XercesSupport.h"

namespace {

using Clock = std::chrono::steady_clock;

// The scene file of n solids, written once per size into a private temporary folder.
class SceneFile {
public:
    SceneFile(int solids, int kind)
    {
        char folder[] = "/tmp/vt-scene-bench-XXXXXX";
        if (!mkdtemp(folder))
            std::abort();
        m_folder = folder;
        m_path = m_folder + "/scene.xml";
        std::ofstream out(m_path);
        out << "<Scene id=\"world\">\n  <GravityForce id=\"gravity\"/>\n";
        for (int i = 0; i < solids; ++i) {
            std::string id = "s";
            id += std::to_string(i);
            out << "  <Solid id=\"" << id << "\" mass=\"1\" position=\"" << (i % 100) * 2 << " " << (i / 100) * 2
                << " 0\">\n"
                << (kind == 2 ? "    <GeomURL id=\"" : "    <GeomCube id=\"") << id << "g\""
                << (kind == 2 ? " url=\"models/part.vtz\" group=\"1\"/>\n" : " length=\"1\" color=\"0.5 0.5 1\"/>\n")
                << (kind == 1 ? "    <VolBox id=\"" : "    <VolSphere id=\"") << id << "v\""
                << (kind == 1 ? " lengthX=\"1\" lengthY=\"1\" lengthZ=\"1\"/>\n" : " radius=\"0.5\"/>\n")
                << "    <CollideEvent id=\"" << id << "e\" handler=\"hit\" target=\"all\"/>\n"
                << "  </Solid>\n";
        }
        out << "</Scene>\n";
    }
    SceneFile(const SceneFile&) = delete;
    SceneFile& operator=(const SceneFile&) = delete;
    ~SceneFile()
    {
        std::remove(m_path.c_str());
        rmdir(m_folder.c_str());
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_folder;
    std::string m_path;
};

const SceneFile& scene_file(int solids, int kind)
{
    static std::vector<std::pair<int, std::unique_ptr<SceneFile>>> files;
    const int key = solids * 4 + kind;
    for (const auto& f : files)
        if (f.first == key)
            return *f.second;
    files.emplace_back(key, std::make_unique<SceneFile>(solids, kind));
    return *files.back().second;
}

// A host that accepts every request and does nothing with it.
class QuietHost : public CPlayer {
public:
    void CreateSceneDocument() override {}
    void ClearInterval(std::int32_t) override {}
    void ClearTimeout(std::int32_t) override {}
    void ShowStatus(const std::string&) override {}
    std::int32_t ExecScript(const std::string&) override { return 0; }
    void RequestDownload(const std::string&, CSceneElement*) override {}
    void OpenLink(const std::string&) override {}
    std::int32_t SetTimeout(const std::string&, float) override { return 1; }
    std::int32_t SetInterval(const std::string&, float) override { return 1; }
};

double bare_parse_seconds(const std::string& path)
{
    CXMLErrorHandler handler;
    CXercesSceneParser parser(handler);
    XercesString xpath = xerces_from_utf8(path);
    XERCES_CPP_NAMESPACE::LocalFileInputSource source(xpath.c_str());
    auto start = Clock::now();
    parser.parse(source);
    std::chrono::duration<double> elapsed = Clock::now() - start;
    if (!parser.getDocument() || !parser.getDocument()->getDocumentElement())
        std::abort();
    return elapsed.count();
}

void BM_Load(benchmark::State& state)
{
    CXercesPlatform platform;
    QuietHost host;
    const std::string& path = scene_file(int(state.range(0)), int(state.range(1))).Path();
    double loadTotal = 0.0;
    double parseTotal = 0.0;
    for (auto _ : state) {
        // The bare parse runs first, on the heap as the last iteration left it, like the load.
        parseTotal += bare_parse_seconds(path);
        auto scene = std::make_unique<CScene>(); // the player's part: it owns the scene
        auto document = std::make_unique<CXercesSceneDocument>();
        document->SetPlayer(&host);
        document->SetScene(*scene);
        document->SetSourceFile(path);
        auto start = Clock::now();
        bool loaded = document->Load();
        std::chrono::duration<double> elapsed = Clock::now() - start;
        if (!loaded || !document->GetScene() || document->GetScene()->GetSolidCount() != state.range(0))
            std::abort();
        document.reset();
        scene.reset();
        state.SetIterationTime(elapsed.count());
        loadTotal += elapsed.count();
    }
    state.counters["solids"] = double(state.range(0));
    state.counters["parse_ms"] = parseTotal * 1000.0 / double(state.iterations());
    state.counters["ratio"] = parseTotal > 0.0 ? loadTotal / parseTotal : 0.0;
}

} // namespace

BENCHMARK(BM_Load)
    ->Args({5000, 0})
    ->Args({10000, 0})
    ->Args({5000, 1})
    ->Args({10000, 1})
    ->Args({5000, 2})
    ->Args({10000, 2})
    ->UseManualTime()
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
