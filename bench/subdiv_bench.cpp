// Subdivision of a 1,000-face closed mesh at levels 1 to 4 (Catmull-Clark on quads, Loop on
// triangles), each iteration next to OpenSubdiv's uniform refinement of the same mesh to the same
// level with its vertex positions (`x_osd` = our time / OpenSubdiv's, target at most 2). Both sides
// start from the bare face list and build their topology inside the timed part: ours the edge
// list (mesh_build_edges) and the subdivision, OpenSubdiv its topology refiner, the refinement and
// the positions. Both sides free what they made after their clock stops (our refined mesh, its
// refiner and positions). Turning the face list into OpenSubdiv's arrays is done once, outside;
// and procedural texture images of 256 x 256 pixels with 4 and 16 turbulence octaves.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include <opensubdiv/far/primvarRefiner.h>
#include <opensubdiv/far/topologyDescriptor.h>

#include "geometry/mesh/MeshLibrary.h"
#include "geometry/mesh/MeshSubdivide.h"
#include "geometry/images/ProceduralTexture.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace Far = OpenSubdiv::Far;
namespace Sdc = OpenSubdiv::Sdc;

constexpr int RING = 40;
constexpr int TUBE = 25; // 40 x 25 quads, or 25 x 20 quads split in two triangles: 1,000 faces

// A torus of u x v cells, as quads or as two triangles a cell: points and faces, no edges yet.
Mesh torus(int u, int v, bool triangles)
{
    Mesh m;
    for (int j = 0; j < v; ++j)
        for (int i = 0; i < u; ++i) {
            const float a = 6.2831853f * float(i) / float(u), b = 6.2831853f * float(j) / float(v);
            const float r = 2.0f + 0.7f * std::cos(b);
            m.points.insert(m.points.end(), {r * std::cos(a), 0.7f * std::sin(b), r * std::sin(a)});
        }
    m.vertexCount = u * v;
    for (int j = 0; j < v; ++j)
        for (int i = 0; i < u; ++i) {
            const int p = j * u + i, q = j * u + (i + 1) % u;
            const int s = ((j + 1) % v) * u + i, t = ((j + 1) % v) * u + (i + 1) % u;
            if (triangles) {
                m.faces.insert(m.faces.end(), {3, p, q, t, 3, p, t, s});
                m.faceCount += 2;
            } else {
                m.faces.insert(m.faces.end(), {4, p, q, t, s});
                m.faceCount += 1;
            }
        }
    m.faceListLength = int(m.faces.size());
    return m;
}

// The face list in OpenSubdiv's form: corner counts, then every face's corners.
struct OsdFaces {
    std::vector<int> sizes, indices;

    explicit OsdFaces(const Mesh& m)
    {
        for (std::size_t pos = 0; pos < m.faces.size(); pos += std::size_t(m.faces[pos]) + 1) {
            sizes.push_back(m.faces[pos]);
            indices.insert(indices.end(), m.faces.begin() + std::ptrdiff_t(pos) + 1,
                           m.faces.begin() + std::ptrdiff_t(pos) + 1 + m.faces[pos]);
        }
    }
};

struct OsdVertex {
    float p[3];
    void Clear() { p[0] = p[1] = p[2] = 0.0f; }
    void AddWithWeight(const OsdVertex& v, float w)
    {
        p[0] += w * v.p[0];
        p[1] += w * v.p[1];
        p[2] += w * v.p[2];
    }
};

// What OpenSubdiv made: the refiner and the positions of every level, freed by the caller.
struct OsdRefinement {
    std::unique_ptr<Far::TopologyRefiner> refiner;
    std::vector<OsdVertex> verts;
    int lastLevelPoints = 0;
};

// OpenSubdiv from the same face list: topology, uniform refinement, positions of every level.
OsdRefinement osd_refine(const Mesh& m, const OsdFaces& faces, Sdc::SchemeType scheme, int level)
{
    Far::TopologyDescriptor desc;
    desc.numVertices = m.vertexCount;
    desc.numFaces = int(faces.sizes.size());
    desc.numVertsPerFace = faces.sizes.data();
    desc.vertIndicesPerFace = faces.indices.data();
    Sdc::Options options;
    options.SetVtxBoundaryInterpolation(Sdc::Options::VTX_BOUNDARY_EDGE_ONLY);
    OsdRefinement out;
    out.refiner.reset(Far::TopologyRefinerFactory<Far::TopologyDescriptor>::Create(
        desc, Far::TopologyRefinerFactory<Far::TopologyDescriptor>::Options(scheme, options)));
    Far::TopologyRefiner* refiner = out.refiner.get();
    refiner->RefineUniform(Far::TopologyRefiner::UniformOptions(level));
    std::vector<OsdVertex>& verts = out.verts;
    verts.resize(std::size_t(refiner->GetNumVerticesTotal()));
    for (int i = 0; i < m.vertexCount; ++i)
        for (int k = 0; k < 3; ++k)
            verts[std::size_t(i)].p[k] = m.points[3 * std::size_t(i) + std::size_t(k)];
    Far::PrimvarRefiner primvar(*refiner);
    OsdVertex* src = verts.data();
    for (int l = 1; l <= level; ++l) {
        OsdVertex* dst = src + refiner->GetLevel(l - 1).GetNumVertices();
        primvar.Interpolate(l, src, dst);
        src = dst;
    }
    out.lastLevelPoints = refiner->GetLevel(level).GetNumVertices();
    benchmark::DoNotOptimize(verts.data());
    return out;
}

void run(benchmark::State& state, bool loop)
{
    const int level = int(state.range(0));
    const Mesh base = loop ? torus(TUBE, RING / 2, true) : torus(RING, TUBE, false);
    const OsdFaces faces(base);
    const Sdc::SchemeType scheme = loop ? Sdc::SCHEME_LOOP : Sdc::SCHEME_CATMARK;
    double ours = 0.0, theirs = 0.0;
    int points = 0, osdPoints = 0;
    for (auto _ : state) {
        Mesh m = loop ? torus(TUBE, RING / 2, true) : torus(RING, TUBE, false); // not timed
        const auto t0 = Clock::now();
        mesh_build_edges(&m);
        std::unique_ptr<Mesh> r = loop ? mesh_subdivide_edges(&m, level) : mesh_subdivide_faces(&m, level);
        const auto t1 = Clock::now();
        OsdRefinement theirsMade = osd_refine(base, faces, scheme, level);
        const auto t2 = Clock::now();
        osdPoints = theirsMade.lastLevelPoints;
        points = r->vertexCount;
        benchmark::DoNotOptimize(r->points.data());
        const double mine = std::chrono::duration<double>(t1 - t0).count();
        ours += mine;
        theirs += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(mine);
    }
    if (points != osdPoints)
        state.SkipWithError("the two refinements differ in their points");
    state.counters["points"] = points;
    state.counters["osd_ms"] = benchmark::Counter(theirs * 1e3 / double(state.iterations()));
    state.counters["x_osd"] = theirs > 0.0 ? ours / theirs : 0.0;
}

void BM_CatmullClark(benchmark::State& state) { run(state, false); }
void BM_Loop(benchmark::State& state) { run(state, true); }

void BM_ProctexRender(benchmark::State& state)
{
    ProceduralTexture t;
    t.kind = 1; // turbulent rings: every pixel takes `octaves` noise lookups
    t.frequency = 8.0f;
    t.amount = 0.6f;
    t.octaves = float(state.range(0));
    t.bias = 0.4f;
    t.gain = 0.6f;
    t.ramp = std::make_unique<ColorRamp>();
    std::vector<unsigned char> pixels(256 * 256 * 4);
    for (auto _ : state) {
        proctex_render(&t, pixels.data(), 256, 256, -2.0f, 2.0f, -2.0f, 2.0f);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["ns_per_pixel"] = benchmark::Counter(double(state.iterations()) * 256 * 256,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_CatmullClark)->DenseRange(1, 4)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Loop)->DenseRange(1, 4)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProctexRender)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
