// Loading an XML scene through the Xerces scene document, next to a bare parse of the same file
// by the same parser in the same run (the "parse_ms" counter; "ratio" is the load time over it).
// Each solid has a geometry, a volume and an event, and the parts find their owner by id, so a
// quadratic look-up would show as a time that grows fourfold when the scene doubles.
//
// The time measured by BM_Load and BM_LoadAndStepGrowth is load and first step: the document's
// load and the scene's first 20 ms of simulation (the "step_ms" counter), where the physics kit
// first collides every body's bounding box against the others; nothing is drawn and the solids
// never touch. At the end the program prints, for each kind of scene, the growth exponent of that
// time between the sizes (1 is linear, 2 quadratic), then the growth from 8,000 to 32,000 solids
// measured with the two sizes interleaved.
//
// BM_FirstDrawnFrame measures what a user waits for: the browser library hosts the real plug-in
// headless at 640 x 480 and plays n falling boxes with a camera that sees them all, for boxes that
// lie apart and for boxes at random places and turns that touch (one density: the volume grows
// with the count, so the touching pairs grow with the boxes). "shown" runs from the embedding of
// the scene to the end of the first frame the plug-in draws of it (the load and the drawing; the
// clock has not moved yet), "first frame" on to the end of the next one, the first that steps the
// bodies (their entry into the world, where touching boxes meet, the step and the drawing). The
// frame is read back and must show the boxes. Then the instance is destroyed, and the time that
// takes is the unload. The sizes take turns, one play of each an iteration (the first of the two
// changing from one iteration to the next), so that both sizes have as many plays and each pair
// sees the same machine; the growth of each time from 8,000 to 32,000 is printed, the fastest
// large play over the fastest small one and the median of the pairs' ratios. Each play runs in a fresh process of its own (this program started again with
// --play-once FOLDER, which prints the three times), as a page's first scene plays: in one
// process the smaller scene played on heap pages that earlier plays had faulted in and left,
// while the larger one's tables, too large for what the heap kept, came on fresh pages every
// time, so the two sizes started from different heaps.
//
// The second argument picks what the solids are made of, which decides the physics share:
//   0  a cube drawn, a sphere volume: each body is a kit ball;
//   1  a cube drawn, a box volume: each body is a kit box;
//   2  a model drawn (GeomURL), a sphere volume: every solid waits for its model file, so the
//      load makes no body at all and shows the document and the model alone;
//   3  empty solids, all at the origin: each body is a kit ball that meets nothing.
//
// The solids lie in a grid in the order of the file, the order that builds the worst bounding-box
// tree when nothing rebalances it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <utility>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/LocalFileInputSource.hpp>

#include "bench/BenchSupport.h"
#include "bench/BoxPixels.h"
#include "bench/QuietHost.h"
#include "browser/Browser.h"
#include "browser/BrowserMain.h"
#include "core/Scene.h"
#include "player/Player.h"
#include "player/XMLErrorHandler.h"
#include "player/XercesPlatform.h"
#include "player/XercesSceneDocument.h"
#include "player/XercesSceneParser.h"
#include "player/XercesSupport.h"
#include "platform/wgl/WglControl.h"
#include "platform/win32/Paint.h"

namespace {

using Clock = std::chrono::steady_clock;

// The scene file of n solids, written once per size into a private temporary folder.
class SceneFile {
public:
    SceneFile(int solids, int kind)
    {
        std::ofstream out(Path());
        out << "<Scene id=\"world\">\n  <GravityForce id=\"gravity\"/>\n";
        for (int i = 0; i < solids; ++i) {
            std::string id = "s";
            id += std::to_string(i);
            if (kind == 3) {
                out << "  <Solid id=\"" << id << "\"/>\n";
                continue;
            }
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
    std::string Path() const { return m_folder.File("scene.xml"); }

private:
    BenchFolder m_folder{"vt-scene-bench"};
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

// Loads the scene and simulates its first 20 ms; the seconds of each.
std::pair<double, double> load_and_first_step(const std::string& path, CPlayer& host, int solids)
{
    auto scene = std::make_unique<CScene>(); // the player's part: it owns the scene
    auto document = std::make_unique<CXercesSceneDocument>();
    document->SetPlayer(&host);
    document->SetScene(*scene);
    document->SetSourceFile(path);
    auto start = Clock::now();
    bool loaded = document->Load();
    const auto loadEnd = Clock::now();
    if (!loaded || !document->GetScene() || document->GetScene()->GetSolidCount() != solids)
        std::abort();
    // The first step: the clock starts, then one frame's time is simulated.
    scene->SetRunning(true);
    scene->Simulate(0);
    scene->Simulate(20);
    const auto frameEnd = Clock::now();
    document.reset();
    scene.reset();
    const std::chrono::duration<double> load = loadEnd - start, step = frameEnd - loadEnd;
    return {load.count(), step.count()};
}

// Load-and-first-step times by kind and size, for the growth exponents printed at the end: the
// mean, and the fastest iteration (the one least disturbed by the rest of a shared machine).
std::map<int, std::map<int, double>>& first_step_times()
{
    static std::map<int, std::map<int, double>> times;
    return times;
}

std::map<int, std::map<int, double>>& fastest_first_steps()
{
    static std::map<int, std::map<int, double>> times;
    return times;
}

void BM_Load(benchmark::State& state)
{
    CXercesPlatform platform;
    QuietHost host;
    const std::string& path = scene_file(int(state.range(0)), int(state.range(1))).Path();
    double loadTotal = 0.0;
    double parseTotal = 0.0;
    double stepTotal = 0.0;
    double fastest = 0.0;
    // One load before the timed ones: a large scene makes few iterations and a small one many, so
    // without it the large one would pay alone for the heap's first growth (page faults that a
    // later load in the same process does not have).
    load_and_first_step(path, host, int(state.range(0)));
    for (auto _ : state) {
        // The bare parse runs first, on the heap as the last iteration left it, like the load.
        parseTotal += bare_parse_seconds(path);
        const auto [load, step] = load_and_first_step(path, host, int(state.range(0)));
        state.SetIterationTime(load + step);
        loadTotal += load;
        stepTotal += step;
        fastest = fastest > 0.0 ? std::min(fastest, load + step) : load + step;
    }
    const double n = double(state.iterations());
    state.counters["solids"] = double(state.range(0));
    state.counters["parse_ms"] = parseTotal * 1000.0 / n;
    state.counters["step_ms"] = stepTotal * 1000.0 / n;
    state.counters["ratio"] = parseTotal > 0.0 ? loadTotal / parseTotal : 0.0;
    first_step_times()[int(state.range(1))][int(state.range(0))] = (loadTotal + stepTotal) / n;
    fastest_first_steps()[int(state.range(1))][int(state.range(0))] = fastest;
}

// The growth goal measured side by side: each iteration loads the large scene once and the small
// one four times, interleaved, each load after a bare parse of its file, so that both sizes see
// the same machine. A shared machine only ever adds time, so the growth of the fastest loads is
// the figure to read; the growth of the medians is printed beside it.
struct GrowthSamples {
    std::vector<double> small, large, smallParse, largeParse;
};

std::map<int, GrowthSamples>& growth_samples()
{
    static std::map<int, GrowthSamples> samples;
    return samples;
}

constexpr int kGrowthSmall = 8000;
constexpr int kGrowthLarge = 32000;

void BM_LoadAndStepGrowth(benchmark::State& state)
{
    CXercesPlatform platform;
    QuietHost host;
    const int kind = int(state.range(0));
    const std::string& smallPath = scene_file(kGrowthSmall, kind).Path();
    const std::string& largePath = scene_file(kGrowthLarge, kind).Path();
    GrowthSamples& samples = growth_samples()[kind];
    samples = {};
    // One load of each before the timed ones (the heap's first growth, as in BM_Load).
    load_and_first_step(largePath, host, kGrowthLarge);
    load_and_first_step(smallPath, host, kGrowthSmall);
    for (auto _ : state) {
        double total = 0.0;
        for (int i = 0; i < 5; ++i) {
            const bool large = i == 2;
            const std::string& path = large ? largePath : smallPath;
            const double parse = bare_parse_seconds(path);
            const auto [load, step] = load_and_first_step(path, host, large ? kGrowthLarge : kGrowthSmall);
            (large ? samples.large : samples.small).push_back(load + step);
            (large ? samples.largeParse : samples.smallParse).push_back(parse);
            total += load + step;
        }
        state.SetIterationTime(total);
    }
}

// The scenes of BM_FirstDrawnFrame: n unit boxes falling onto a floor, a camera that sees them.
//   0  apart: in rows of 100, 2 apart, as the box scene above;
//   1  touching: at random places and turns in a cube of n / 0.5 cubic units (as
//      bench/random_boxes.py writes them), many of them overlapping.
class DrawnSceneFolder {
public:
    DrawnSceneFolder(int boxes, int kind)
    {
        std::ofstream out(m_folder.File("scene.xml"));
        float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
        if (kind == 0) {
            hi[0] = 198.0f;
            hi[1] = float((boxes - 1) / 100) * 2.0f;
        } else {
            hi[0] = hi[1] = hi[2] = float(std::cbrt(boxes / 0.5));
        }
        const float cx = (lo[0] + hi[0]) / 2, cy = (lo[1] + hi[1]) / 2, cz = (lo[2] + hi[2]) / 2;
        const float reach = std::max(hi[0] - lo[0], hi[1] - lo[1]) * 1.3f + hi[2];
        out << "<Scene id=\"world\">\n  <GravityForce id=\"gravity\"/>\n"
            << "  <SolidCamera id=\"cam\" fixed=\"1\" position=\"" << cx << " " << cy << " " << cz + reach
            << "\" targetPoint=\"" << cx << " " << cy << " " << cz << "\"/>\n"
            << "  <Solid id=\"floor\" fixed=\"1\" position=\"0 -1 0\"><VolPlan id=\"floorVol\"/></Solid>\n";
        std::mt19937 random(20240528u); // a plain congruential generator puts its triples on planes
        auto uniform = [&random](float a, float b) { return a + (b - a) * float(random() >> 8) / float(1u << 24); };
        for (int i = 0; i < boxes; ++i) {
            float p[3], r[3] = {0, 0, 0};
            if (kind == 0) {
                p[0] = float(i % 100) * 2.0f;
                p[1] = float(i / 100) * 2.0f;
                p[2] = 0.0f;
            } else {
                for (float& c : p)
                    c = uniform(0.0f, hi[0]);
                for (float& a : r)
                    a = uniform(-180.0f, 180.0f);
            }
            out << "  <Solid id=\"b" << i << "\" position=\"" << p[0] << " " << p[1] << " " << p[2] << "\" rotation=\""
                << r[0] << " " << r[1] << " " << r[2] << "\"><GeomCube id=\"b" << i
                << "g\" length=\"1\" color=\"0.5 0.5 1\"/><VolBox id=\"b" << i
                << "v\" lengthX=\"1\" lengthY=\"1\" lengthZ=\"1\"/></Solid>\n";
        }
        out << "</Scene>\n";
    }
    DrawnSceneFolder(const DrawnSceneFolder&) = delete;
    DrawnSceneFolder& operator=(const DrawnSceneFolder&) = delete;
    const std::string& Folder() const { return m_folder.Path(); }

private:
    BenchFolder m_folder{"vt-scene-bench"};
};

struct DrawnTimes {
    double shown = 0.0;  // embedding to the end of the first frame that shows the scene
    double frame = 0.0;  // to the end of the first frame that steps it
    double unload = 0.0; // destroying the instance
};

// One play of the folder's scene in a browser of its own (one browser runs at a time); null
// times, with the reason, when the scene did not show.
bool first_drawn_frame(const std::string& folder, DrawnTimes& times, std::string& error)
{
    BrowserConfig config;
    config.headless = true;
    config.baseFolder = folder;
    config.keepLog = false;
    CBrowser browser(config);
    if (!browser.Open(error))
        return false;
    const std::uint64_t swapsBefore = wgl_swap_count();
    const auto start = Clock::now();
    if (browser.Embed("scene.xml", {}, "player", error) < 0)
        return false;
    while (browser.GetPendingStreamCount() > 0 && browser.GetLoadError().empty())
        browser.Run(10);
    const auto shown = Clock::now();
    const std::uint64_t swapsShown = wgl_swap_count();
    for (int i = 0; i < 100 && wgl_swap_count() == swapsShown; ++i)
        browser.Run(20);
    const auto stepped = Clock::now();
    if (swapsShown == swapsBefore || wgl_swap_count() == swapsShown || !browser.GetLoadError().empty()) {
        error = "the scene was not drawn";
        return false;
    }
    if (box_pixel_share(browser) < 0.01) {
        error = "the frame does not show the boxes";
        return false;
    }
    const auto unloadStart = Clock::now();
    browser.DestroyEmbed(0);
    const auto unloaded = Clock::now();
    times.shown = std::chrono::duration<double>(shown - start).count();
    times.frame = std::chrono::duration<double>(stepped - start).count();
    times.unload = std::chrono::duration<double>(unloaded - unloadStart).count();
    return true;
}

// The folder's scene played once in a fresh process (this program with --play-once), its times
// read from the line the child prints.
bool first_drawn_frame_in_child(const std::string& folder, DrawnTimes& times, std::string& error)
{
    int out[2];
    if (pipe(out) != 0) {
        error = "no pipe";
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    std::string self = "/proc/self/exe", flag = "--play-once", path = folder;
    char* argv[] = {self.data(), flag.data(), path.data(), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawn(&child, "/proc/self/exe", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string reply;
    char buffer[256];
    for (ssize_t n; spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;)
        reply.append(buffer, std::size_t(n));
    close(out[0]);
    int status = 0;
    if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = "the play did not finish: " + reply;
        return false;
    }
    if (std::sscanf(reply.c_str(), "%lf %lf %lf", &times.shown, &times.frame, &times.unload) != 3) {
        error = "no times from the play: " + reply;
        return false;
    }
    return true;
}

// The child's side: one play, its times on standard output. A scene of a few boxes plays first, so
// that what every first play pays once (loading the plug-in, setting up the drawing) is not timed.
int play_once(const std::string& folder)
{
    DrawnTimes times;
    std::string error;
    const DrawnSceneFolder few(20, 1);
    if (!first_drawn_frame(few.Folder(), times, error) || !first_drawn_frame(folder, times, error)) {
        std::printf("%s\n", error.c_str());
        return 1;
    }
    std::printf("%.9f %.9f %.9f\n", times.shown, times.frame, times.unload);
    return 0;
}

struct DrawnSamples {
    std::vector<double> smallShown, largeShown, smallFrame, largeFrame, smallUnload, largeUnload;
};

std::map<int, DrawnSamples>& drawn_samples()
{
    static std::map<int, DrawnSamples> samples;
    return samples;
}

void BM_FirstDrawnFrame(benchmark::State& state)
{
    const int kind = int(state.range(0));
    const DrawnSceneFolder small(kGrowthSmall, kind), large(kGrowthLarge, kind);
    DrawnSamples& samples = drawn_samples()[kind];
    samples = {};
    DrawnTimes times;
    std::string error;
    // One play of each before the timed ones, which reads the files into the system's cache.
    if (!first_drawn_frame_in_child(large.Folder(), times, error) ||
        !first_drawn_frame_in_child(small.Folder(), times, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    bool largeFirst = false;
    for (auto _ : state) {
        double total = 0.0;
        for (int i = 0; i < 2; ++i) {
            const bool isLarge = (i == 0) == largeFirst;
            if (!first_drawn_frame_in_child((isLarge ? large : small).Folder(), times, error)) {
                state.SkipWithError(error.c_str());
                return;
            }
            (isLarge ? samples.largeShown : samples.smallShown).push_back(times.shown);
            (isLarge ? samples.largeFrame : samples.smallFrame).push_back(times.frame);
            (isLarge ? samples.largeUnload : samples.smallUnload).push_back(times.unload);
            total += times.frame + times.unload;
        }
        largeFirst = !largeFirst;
        state.SetIterationTime(total);
    }
}

} // namespace

BENCHMARK(BM_FirstDrawnFrame)->Arg(0)->Arg(1)->UseManualTime()->Iterations(7)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_LoadAndStepGrowth)->Arg(0)->Arg(1)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_Load)
    ->ArgsProduct({{5000, 8000, 20000, 32000}, {0, 1}})
    ->Args({5000, 2})
    ->Args({20000, 2})
    ->Args({5000, 3})
    ->Args({20000, 3})
    ->UseManualTime()
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The heap set up as vantri-browser sets it, for the process a scene is played in.
    browser_set_up_allocator();
    if (argc == 3 && std::strcmp(argv[1], "--play-once") == 0)
        return play_once(argv[2]);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const char* kinds[] = {"sphere volumes", "box volumes", "models", "empty solids in one place"};
    for (const auto& [kind, times] : first_step_times()) {
        // Each size against the next, and against four times itself (goal: 32,000 within 4.4
        // times 8,000).
        for (auto a = times.begin(); a != times.end(); ++a) {
            for (auto b = std::next(a); b != times.end(); ++b) {
                if (b != std::next(a) && b->first != 4 * a->first)
                    continue;
                const double exponent = std::log(b->second / a->second) / std::log(double(b->first) / a->first);
                const auto& fast = fastest_first_steps()[kind];
                std::printf("%s: load and first step %d -> %d solids: x%.2f, growth exponent %.2f (fastest "
                            "iterations: x%.2f)\n",
                            kinds[kind], a->first, b->first, b->second / a->second, exponent,
                            fast.at(b->first) / fast.at(a->first));
            }
        }
    }
    for (const auto& [kind, g] : growth_samples()) {
        if (g.small.empty() || g.large.empty())
            continue;
        std::printf("%s, interleaved: load and first step %d -> %d solids: x%.2f fastest (%.1f ms -> %.1f ms), "
                    "x%.2f median; bare parse alone x%.2f fastest\n",
                    kinds[kind], kGrowthSmall, kGrowthLarge, fastest(g.large) / fastest(g.small),
                    fastest(g.small) * 1000.0, fastest(g.large) * 1000.0, median(g.large) / median(g.small),
                    fastest(g.largeParse) / fastest(g.smallParse));
    }
    const char* drawnKinds[] = {"boxes apart", "boxes touching"};
    for (const auto& [kind, d] : drawn_samples()) {
        if (d.smallFrame.empty() || d.largeFrame.empty())
            continue;
        auto line = [&](const char* what, const std::vector<double>& a, const std::vector<double>& b) {
            std::vector<double> pairs;
            for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
                pairs.push_back(b[i] / a[i]);
            std::printf("%s, %s %d -> %d solids: x%.2f fastest (%.1f ms -> %.1f ms), x%.2f median of %zu pairs\n",
                        drawnKinds[kind], what, kGrowthSmall, kGrowthLarge, fastest(b) / fastest(a),
                        fastest(a) * 1000.0, fastest(b) * 1000.0, median(pairs), pairs.size());
        };
        line("load to the scene shown", d.smallShown, d.largeShown);
        line("load to first drawn frame", d.smallFrame, d.largeFrame);
        line("unload", d.smallUnload, d.largeUnload);
    }
    return 0;
}
