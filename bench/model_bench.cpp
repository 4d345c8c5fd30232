// Binary model files: loading gzip models (a 1,000,000-triangle model of four large sheets, and one
// of 1,600 medium shapes) next to a plain gunzip of the same file, building all the shapes of the
// first, building normals and texture coordinates at three sizes, and the work budget of a file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include <zlib.h>

#include "bench/BenchSupport.h"
#include "browser/BrowserMain.h"
#include "geometry/mesh/MeshLibrary.h"
#include "geometry/model/ByteBuffer.h"
#include "geometry/model/QEMReader.h"
#include "support/JpegMaker.h"
#include "support/ModelFixtures.h"

namespace {

using Vec = CQemWriter::Vec;
using Clock = std::chrono::steady_clock;

// A wavy sheet of w x h quads as points and a face list of two triangles a quad, or of the quads.
void sheet(int w, int h, float offset, std::vector<float>& points, std::vector<int>& faces, bool quads = false)
{
    points.clear();
    faces.clear();
    for (int y = 0; y <= h; ++y)
        for (int x = 0; x <= w; ++x)
            points.insert(points.end(), {float(x) * 0.1f, float(y) * 0.1f + offset, 0.3f * std::sin(x * 0.05f) * std::cos(y * 0.07f)});
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int a = y * (w + 1) + x, b = a + 1, c = a + w + 1, d = c + 1;
            if (quads)
                faces.insert(faces.end(), {4, a, b, d, c});
            else
                faces.insert(faces.end(), {3, a, b, d, 3, a, d, c});
        }
}

// The models of the load benchmarks: shapes of one sheet each, with a crease angle and a mapped
// image of their own, in one group.
struct ModelSpec {
    const char* name;
    int shapes;
    int quadsX, quadsY;
    bool quads; // faces as quads, or as two triangles a quad
};

const ModelSpec MODELS[] = {
    // 500 x 250 quads = 250,000 triangles a shape, 1,000,000 in all; 36 MB.
    {"four large sheets", 4, 500, 250, false},
    // 31 x 32 = 992 points and 930 quads a shape; 49 MB.
    {"1,600 medium shapes", 1600, 30, 31, true},
};
constexpr int LARGE_SHEETS = 0;

// A model of the table, written once into a folder of the benchmark's own.
struct ModelFile {
    BenchFolder folder{"vantri-bench"};
    std::string path = folder.File("model.vtz");
    std::size_t plainSize = 0;

    explicit ModelFile(const ModelSpec& spec)
    {
        CQemWriter w(2);
        w.Grou(1);
        std::vector<float> pts;
        std::vector<int> faces;
        CQemWriter::MappChunk mapp;
        mapp.mapping = 0;
        mapp.jpeg = jpeg_make_solid(8, 8, {90, 160, 220});
        const int faceCount = spec.quadsX * spec.quadsY * (spec.quads ? 1 : 2);
        for (int s = 0; s < spec.shapes; ++s) {
            sheet(spec.quadsX, spec.quadsY, float(s) * float(spec.quadsY) * 0.1f, pts, faces, spec.quads);
            std::vector<Vec> vs;
            for (std::size_t i = 0; i < pts.size(); i += 3)
                vs.push_back({pts[i], pts[i + 1], pts[i + 2]});
            w.Shap().Geom(vs, faceCount, faces).Cran(40).Mapp(mapp).ShapEnd();
        }
        w.GrouEnd().Eof();
        const std::vector<unsigned char> plain = w.Finish();
        plainSize = plain.size();
        write_bytes(path, CQemWriter::Gzip(plain));
    }
};

const ModelFile& model_file(std::int64_t which)
{
    static const ModelFile large(MODELS[0]);
    if (which == LARGE_SHEETS)
        return large;
    static const ModelFile medium(MODELS[1]);
    return medium;
}

// Plain gunzip of the file into a new buffer of the right size, the baseline. The buffer is the
// reader's own kind (mapped with the huge-page advice from 4 MiB on), so that both sides pay the
// same for fresh memory: its page faults can cost more than the inflating, and a plain array got
// warm memory from the C library's heap for one size and fresh pages every time for another.
// Given a buffer that was filled before, the inflating alone. The benchmarks that compare with it
// run it in every iteration, so that both see the same state of the machine.
std::size_t gunzip(const std::string& path, std::size_t size, CByteBuffer* warm = nullptr)
{
    CByteBuffer fresh;
    CByteBuffer& out = warm ? *warm : fresh;
    out.Reserve(size + 16);
    gzFile f = gzopen(path.c_str(), "rb");
    gzbuffer(f, 1 << 17);
    std::size_t used = 0;
    int got;
    while ((got = gzread(f, out.Data() + used, unsigned(std::min<std::size_t>(size + 16 - used, 1 << 30)))) > 0)
        used += std::size_t(got);
    gzclose(f);
    benchmark::DoNotOptimize(out.Data());
    return used;
}

void BM_Gunzip(benchmark::State& state)
{
    const ModelFile& model = model_file(state.range(0));
    state.SetLabel(MODELS[state.range(0)].name);
    for (auto _ : state)
        benchmark::DoNotOptimize(gunzip(model.path, model.plainSize));
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(model.plainSize));
}
BENCHMARK(BM_Gunzip)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

// Reading and parsing (gzip read, checksum, chunk grammar): target at most 1.5 x gunzip. Each
// iteration also runs the plain gunzip, so that both see the same machine. "x_gunzip" is the
// fastest load over the fastest gunzip (a shared machine only ever adds time), "x_gunzip_median"
// the same of the medians; "x_inflate" the fastest load over the fastest gunzip into a buffer
// filled before, which leaves out the page faults of fresh memory that the load pays.
void BM_LoadModel(benchmark::State& state)
{
    const ModelSpec& spec = MODELS[state.range(0)];
    const ModelFile& model = model_file(state.range(0));
    state.SetLabel(spec.name);
    CByteBuffer warm;
    gunzip(model.path, model.plainSize, &warm);
    std::vector<double> loads, plains, inflates;
    for (auto _ : state) {
        state.PauseTiming();
        const auto g0 = Clock::now();
        benchmark::DoNotOptimize(gunzip(model.path, model.plainSize));
        plains.push_back(std::chrono::duration<double>(Clock::now() - g0).count());
        const auto w0 = Clock::now();
        benchmark::DoNotOptimize(gunzip(model.path, model.plainSize, &warm));
        inflates.push_back(std::chrono::duration<double>(Clock::now() - w0).count());
        state.ResumeTiming();
        const auto t0 = Clock::now();
        auto reader = std::make_unique<CQEMReader>(model.path.c_str(), 256);
        loads.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        if (reader->m_numShapes != spec.shapes)
            state.SkipWithError("the model did not load");
        state.PauseTiming();
        reader.reset();
        state.ResumeTiming();
    }
    state.counters["gunzip_ms"] = fastest(plains) * 1e3;
    state.counters["x_gunzip"] = fastest(loads) / fastest(plains);
    state.counters["x_gunzip_median"] = median(loads) / median(plains);
    state.counters["x_inflate"] = fastest(loads) / fastest(inflates);
}

// Loading and building every shape of the large sheets (triangles, normals with creases, texture
// coordinates).
void BM_LoadAndBuild(benchmark::State& state)
{
    const ModelSpec& spec = MODELS[LARGE_SHEETS];
    const ModelFile& model = model_file(LARGE_SHEETS);
    double total = 0, plain = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto g0 = Clock::now();
        benchmark::DoNotOptimize(gunzip(model.path, model.plainSize));
        plain += std::chrono::duration<double>(Clock::now() - g0).count();
        state.ResumeTiming();
        const auto t0 = Clock::now();
        auto reader = std::make_unique<CQEMReader>(model.path.c_str(), 256);
        int triangles = 0;
        for (int i = 0; i < reader->m_numShapes; ++i) {
            triangles += reader->GetTriangleCount(i);
            benchmark::DoNotOptimize(reader->GetTexCoords(i));
        }
        total += std::chrono::duration<double>(Clock::now() - t0).count();
        if (triangles != spec.shapes * spec.quadsX * spec.quadsY * 2)
            state.SkipWithError("unexpected triangle count");
        state.PauseTiming();
        reader.reset();
        state.ResumeTiming();
    }
    state.counters["x_gunzip"] = total / plain;
}

// One shape of n triangles: triangulation, normals and texture coordinates; linear when the time
// per triangle stays flat across the sizes.
void BM_BuildShape(benchmark::State& state)
{
    const int triangles = int(state.range(0));
    const int w = 500, h = triangles / (2 * w);
    std::vector<float> pts;
    std::vector<int> faces;
    sheet(w, h, 0.0f, pts, faces);
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto m = std::make_unique<Mesh>();
        m->vertexCount = int(pts.size() / 3);
        m->points = pts;
        m->faceCount = w * h * 2;
        m->faces = faces;
        m->faceListLength = int(faces.size());
        m->creaseAngle = 0.7f;
        m->materials.resize(1);
        m->materials[0].texture = std::make_unique<Texture>();
        m->materials[0].texture->kind = TEXTURE_MAPPED;
        m->materials[0].texture->pixels = std::shared_ptr<unsigned char[]>(new unsigned char[3]());
        state.ResumeTiming();
        const auto t0 = Clock::now();
        mesh_update(m.get());
        total += std::chrono::duration<double>(Clock::now() - t0).count();
        benchmark::DoNotOptimize(m->texCoords.data());
        state.PauseTiming();
        m.reset();
        state.ResumeTiming();
    }
    state.counters["ns_per_triangle"] = total * 1e9 / double(state.iterations()) / triangles;
}

// Small files whose shapes would make gigabytes, and the largest work a file may ask for: each
// iteration loads the file as the player does (gzip, texture side 256) and builds every shape it
// kept. A file past the work budget must be refused before anything is built; one within it
// builds its shapes ("generated": their points and triangles).
struct BudgetCase {
    const char* name;
    std::vector<unsigned char> (*make)();
    bool refused;
};

const BudgetCase BUDGET_CASES[] = {
    {"four NURBS sheets", [] { return nurbs_sheets_model(4, 256); }, true},
    {"sixteen NURBS sheets", [] { return nurbs_sheets_model(16, 256); }, true},
    {"eight Catmull-Clark sheets of 4,095 quads at level 5", [] { return subdivided_sheets_model(8, 65, 63, 5, 2); }, true},
    {"300 procedural images", [] { return procedural_shapes_model(300); }, true},
    {"a star face of 3,001 corners", [] { return star_face_model(3001, 1500); }, true},
    {"one NURBS sheet, within the budget", [] { return nurbs_sheets_model(1, 256); }, false},
    {"one Catmull-Clark sheet, within the budget", [] { return subdivided_sheets_model(1, 65, 63, 5, 2); }, false},
    {"60 procedural images, within the budget", [] { return procedural_shapes_model(60); }, false},
    {"a star face of 401 corners, within the budget", [] { return star_face_model(401, 200); }, false},
    {"a ramp of 420,000 keys", [] { return long_ramp_model(420000); }, false},
};

void BM_WorkBudget(benchmark::State& state)
{
    const BudgetCase& c = BUDGET_CASES[state.range(0)];
    state.SetLabel(c.name);
    const std::vector<unsigned char> file = CQemWriter::Gzip(c.make());
    CMessageRecorder quiet;
    std::int64_t generated = 0;
    for (auto _ : state) {
        CQEMReader reader(256);
        const bool refused = reader.LoadMemory(file.data(), file.size()) != 0;
        generated = 0;
        for (int i = 0; i < reader.m_numShapes; ++i) {
            generated += reader.GetVertexCount(i) + reader.GetTriangleCount(i);
            benchmark::DoNotOptimize(reader.GetTexCoords(i));
        }
        if (refused != c.refused)
            state.SkipWithError(refused ? "a file within the budget was refused" : "a file past the budget loaded");
    }
    state.counters["file_bytes"] = double(file.size());
    state.counters["generated"] = double(generated);
}

} // namespace

BENCHMARK(BM_WorkBudget)->DenseRange(0, 9)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LoadModel)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_LoadAndBuild)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BuildShape)->Arg(250000)->Arg(500000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    // The heap set up as vantri-browser sets it, for the process models are loaded in: with the C
    // library's defaults, whether the shapes' arrays of one load find the memory the last load
    // gave back or fresh pages depends on what the process did before.
    browser_set_up_allocator();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
