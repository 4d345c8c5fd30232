// Speed of the curve and surface kernel: NURBS tessellation (scalar and packed paths) against GLU's
// NURBS tessellator in callback mode on the same bicubic surface, a large Coons patch and a large
// sweep. After the runs the NURBS times are printed as time per triangle and as ratios to GLU.

#include <benchmark/benchmark.h>

#include <GL/glu.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <utility>
#include <string>
#include <vector>

#include "math/Cpu.h"
#include "geometry/kernel/CoonsBoundary.h"
#include "geometry/kernel/NurbsSurface.h"
#include "geometry/kernel/Sweep.h"

namespace {

constexpr int kNet = 16;
constexpr int kDegree = 3;
// A clamped B-spline with kNet control points of degree kDegree has kNet - kDegree non-empty
// spans: 16 - 3 = 13.
constexpr int kSpans = kNet - kDegree;

// Builds kDegree + 1 zeros, kSpans - 1 evenly spaced inner knots (1/13 to 12/13) and kDegree + 1
// ones, which is 4 + 12 + 4 = 20 knots, the kNet + kDegree + 1 that a 16-point cubic needs in each
// direction.
std::vector<float> clamped_uniform_knots()
{
    std::vector<float> k;
    for (int i = 0; i <= kDegree; ++i)
        k.push_back(0.0f);
    for (int i = 1; i < kSpans; ++i)
        k.push_back(float(i) / kSpans);
    for (int i = 0; i <= kDegree; ++i)
        k.push_back(1.0f);
    return k;
}

// A 16 x 16 bicubic net over a rolling landscape, v outer and u inner.
std::vector<float> landscape_net()
{
    std::vector<float> net;
    // Point (u, v) lands at float index 3 * (v * kNet + u), so a row of the net is 3 * kNet floats
    // apart, the v stride passed to GLU below.
    for (int v = 0; v < kNet; ++v) {
        for (int u = 0; u < kNet; ++u) {
            net.push_back(float(u));
            net.push_back(float(v));
            net.push_back(1.5f * std::sin(0.7f * u) * std::cos(0.5f * v) + 0.05f * u * v);
        }
    }
    return net;
}

// The same knot vector serves both directions. With m_rational at 0 the net holds three floats a
// point and no weights.
void fill_surface(CNurbsSurface& s, const std::vector<float>& knots, const std::vector<float>& net)
{
    s.m_rational = 0;
    s.m_degreeU = s.m_degreeV = kDegree;
    s.m_countU = s.m_countV = kNet;
    s.m_knotCountU = s.m_knotCountV = static_cast<int>(knots.size());
    s.m_knotsU = knots;
    s.m_knotsV = knots;
    s.m_net = net;
}

// kIsRate divides the value by the measured time and kInvert turns it over, giving time per
// triangle over all iterations. PrintRatios only divides two such values, so their unit cancels.
void set_triangle_counters(benchmark::State& state, long long triangles)
{
    state.counters["triangles"] = double(triangles);
    state.counters["ns_per_triangle"] = benchmark::Counter(double(triangles) * double(state.iterations()),
                                                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Re-tessellation of one surface: its arrays keep their capacity, so this is the evaluation and
// meshing work itself.
void BM_NurbsKernel(benchmark::State& state)
{
    const int samples = static_cast<int>(state.range(0));
    // The sse argument, 0 or 1, picks the scalar or packed path for this run. The override is
    // passed -1 after the loop.
    cpu_set_sse_override(static_cast<int>(state.range(1)));
    CNurbsSurface surface;
    fill_surface(surface, clamped_uniform_knots(), landscape_net());
    // The first tessellation runs untimed, so the arrays are already grown and the triangle count,
    // the same for every call at this size, is read once.
    surface.Tessellate(samples, samples);
    const long long triangles = surface.m_triangleCount;
    for (auto _ : state) {
        // The untimed 2 x 2 tessellation changes the sampling, so that each timed call tessellates
        // at samples again, into arrays that keep the capacity of the larger size.
        state.PauseTiming();
        surface.Tessellate(2, 2);
        state.ResumeTiming();
        surface.Tessellate(samples, samples);
        benchmark::DoNotOptimize(surface.m_normals.data());
    }
    cpu_set_sse_override(-1);
    set_triangle_counters(state, triangles);
}
BENCHMARK(BM_NurbsKernel)
    ->ArgNames({"samples", "sse"})
    ->ArgsProduct({{8, 32, 64}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// A fresh surface each time: the first, lazy tessellation, including the first touch of its newly
// allocated arrays (page faults, which GLU's callback mode, storing nothing, does not pay).
void BM_NurbsKernelCold(benchmark::State& state)
{
    const int samples = static_cast<int>(state.range(0));
    // Only the surface's construction, the copying of knots and net into it and its tessellation
    // fall inside the timing.
    const std::vector<float> knots = clamped_uniform_knots(), net = landscape_net();
    long long triangles = 0;
    for (auto _ : state) {
        CNurbsSurface surface;
        fill_surface(surface, knots, net);
        surface.Tessellate(samples, samples);
        triangles = surface.m_triangleCount;
        benchmark::DoNotOptimize(surface.m_normals.data());
    }
    set_triangle_counters(state, triangles);
}
BENCHMARK(BM_NurbsKernelCold)->ArgNames({"samples"})->Arg(8)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);

// Shared by all four callbacks through the pointer given to gluNurbsCallbackData. type and
// vertices describe the current primitive, and triangles adds up over the surface. sink sums
// coordinates so the callbacks' reads stay observable.
struct GluCount {
    GLenum type = 0;
    long long vertices = 0;
    long long triangles = 0;
    double sink = 0.0;
};

void GLAPIENTRY glu_begin(GLenum type, void* data)
{
    auto* c = static_cast<GluCount*>(data);
    c->type = type;
    c->vertices = 0;
}

void GLAPIENTRY glu_vertex(GLfloat* v, void* data)
{
    auto* c = static_cast<GluCount*>(data);
    c->vertices += 1;
    c->sink += v[2];
}

void GLAPIENTRY glu_normal(GLfloat* n, void* data)
{
    static_cast<GluCount*>(data)->sink += n[0];
}

// Turns a primitive's vertex count into triangles. A strip or fan of 10 vertices gives 8, a quad
// strip of 10 gives 4 quads, which is 8 triangles, and GL_QUADS with 8 vertices gives 2 quads,
// which is 4 triangles. Other types add nothing.
void GLAPIENTRY glu_end(void* data)
{
    auto* c = static_cast<GluCount*>(data);
    switch (c->type) {
    case GL_TRIANGLES:
        c->triangles += c->vertices / 3;
        break;
    case GL_TRIANGLE_STRIP:
    case GL_TRIANGLE_FAN:
    case GL_QUAD_STRIP:
        // Under 3 vertices a strip holds no triangle, and vertices - 2 would go negative.
        c->triangles += c->vertices >= 3 ? c->vertices - 2 : 0;
        break;
    case GL_QUADS:
        c->triangles += c->vertices / 4 * 2;
        break;
    default:
        break;
    }
}

// GLU's tessellator with the same knots and net, sampled at the same number of steps per unit of
// the parameter range (GLU_DOMAIN_DISTANCE), returning triangles through callbacks: no GL context.
void BM_NurbsGlu(benchmark::State& state)
{
    const int samples = static_cast<int>(state.range(0));
    std::vector<float> knots = clamped_uniform_knots(), net = landscape_net();
    GLUnurbs* nurbs = gluNewNurbsRenderer();
    GluCount count;
    gluNurbsProperty(nurbs, GLU_NURBS_MODE, GLU_NURBS_TESSELLATOR);
    // No GL context exists, so GLU is not asked to load matrices from one. With culling off, no
    // part of the surface is dropped from the count.
    gluNurbsProperty(nurbs, GLU_AUTO_LOAD_MATRIX, GL_FALSE);
    gluNurbsProperty(nurbs, GLU_CULLING, GL_FALSE);
    gluNurbsProperty(nurbs, GLU_SAMPLING_METHOD, GLU_DOMAIN_DISTANCE);
    // GLU_DOMAIN_DISTANCE counts steps per unit of parameter. The knots span 0 to 1 over 13 spans,
    // so 13 * samples steps make samples per span, for example 104 for 8.
    gluNurbsProperty(nurbs, GLU_U_STEP, float(kSpans * samples));
    gluNurbsProperty(nurbs, GLU_V_STEP, float(kSpans * samples));
    gluNurbsProperty(nurbs, GLU_DISPLAY_MODE, GLU_FILL);
    gluNurbsCallback(nurbs, GLU_NURBS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(&glu_begin));
    gluNurbsCallback(nurbs, GLU_NURBS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(&glu_vertex));
    gluNurbsCallback(nurbs, GLU_NURBS_NORMAL_DATA, reinterpret_cast<_GLUfuncptr>(&glu_normal));
    gluNurbsCallback(nurbs, GLU_NURBS_END_DATA, reinterpret_cast<_GLUfuncptr>(&glu_end));
    gluNurbsCallbackData(nurbs, &count);
    long long triangles = 0;
    for (auto _ : state) {
        // The count only grows in glu_end, so it is reset before each surface.
        count.triangles = 0;
        gluBeginSurface(nurbs);
        // The u stride is 3 floats and the v stride 3 * kNet, the layout of landscape_net. GLU
        // takes the order, degree + 1 = 4, and GL_MAP2_VERTEX_3 means xyz points without weights.
        gluNurbsSurface(nurbs, static_cast<GLint>(knots.size()), knots.data(), static_cast<GLint>(knots.size()),
                        knots.data(), 3, 3 * kNet, net.data(), kDegree + 1, kDegree + 1, GL_MAP2_VERTEX_3);
        gluEndSurface(nurbs);
        triangles = count.triangles;
    }
    benchmark::DoNotOptimize(count.sink);
    gluDeleteNurbsRenderer(nurbs);
    set_triangle_counters(state, triangles);
}
BENCHMARK(BM_NurbsGlu)->ArgNames({"samples"})->Arg(8)->Arg(32)->Arg(64)->Unit(benchmark::kMillisecond);

// Points run along the straight line from a to b plus bulge times sin(pi t), which is 0 at t = 0
// and nearly 0 at t = 1, so the ends stay at a and b. n must be at least 2, since t divides by n -
// 1.
Curve boundary_curve(Point a, Point b, Point bulge, int n)
{
    Curve c;
    for (int i = 0; i < n; ++i) {
        const float t = float(i) / float(n - 1);
        const float s = std::sin(3.14159265f * t);
        c.m_points.emplace_back(a.x + (b.x - a.x) * t + bulge.x * s, a.y + (b.y - a.y) * t + bulge.y * s,
                                a.z + (b.z - a.z) * t + bulge.z * s);
    }
    return c;
}

void BM_CoonsPatch(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    // The four curves chain corner to corner, (0,0) to (10,0) to (10,10) to (0,10) and back, each
    // starting where the previous one ends, closing the loop the patch is built inside.
    Curve c0 = boundary_curve({0, 0, 0}, {10, 0, 0}, {0, -1, 2}, n);
    Curve c1 = boundary_curve({10, 0, 0}, {10, 10, 0}, {1, 0, -1}, n);
    Curve c2 = boundary_curve({10, 10, 0}, {0, 10, 0}, {0, 1, 3}, n);
    Curve c3 = boundary_curve({0, 10, 0}, {0, 0, 0}, {-1, 0, 1}, n);
    CoonsBoundary boundary;
    for (const Curve* c : {&c0, &c1, &c2, &c3})
        boundary.Add(c);
    for (auto _ : state) {
        SurfaceGrid grid;
        boundary.Build(grid);
        std::vector<int> indices;
        surface_grid_triangles(grid, indices);
        benchmark::DoNotOptimize(indices.data());
    }
    state.counters["points"] = double(n) * n;
}
BENCHMARK(BM_CoonsPatch)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_Sweep(benchmark::State& state)
{
    const int frames = static_cast<int>(state.range(0)), profilePoints = static_cast<int>(state.range(1));
    Curve profile;
    for (int i = 0; i < profilePoints; ++i) {
        // The profile is a circle of radius 0.5. Its angles stop one step short of 2 pi, and
        // m_closed marks the join back to the first point instead.
        const float a = 6.2831853f * i / profilePoints;
        profile.m_points.emplace_back(0.5f * std::cos(a), 0.5f * std::sin(a), 0.0f);
    }
    profile.m_closed = 1;
    Curve path;
    // The path is a helix of radius 4 that turns 0.05 radians and rises 0.02 a frame from z = 3.
    // With 500 frames that is about 25 radians, four turns, rising 10.
    for (int i = 0; i < frames; ++i) {
        const float a = 0.05f * i;
        path.m_points.emplace_back(4.0f * std::cos(a), 4.0f * std::sin(a), 0.02f * i + 3.0f);
    }
    for (auto _ : state) {
        CSweep sweep;
        sweep.SetProfile(profile);
        sweep.SetScales(2.0f, path);
        SurfaceGrid grid;
        sweep.Sweep(grid, path, sweep_option_from_flags(1), Point());
        std::vector<int> indices;
        surface_grid_triangles(grid, indices);
        benchmark::DoNotOptimize(indices.data());
    }
    state.counters["points"] = double(frames) * profilePoints;
}
BENCHMARK(BM_Sweep)->Args({500, 500})->Unit(benchmark::kMillisecond);

// Keeps every NURBS run's time per triangle so that the ratios to GLU can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Only iteration runs carrying the counter are kept, not aggregates from repetitions. They are
    // keyed by the full name that ArgNames gives, such as BM_NurbsKernel/samples:8/sse:0. The
    // console output follows unchanged.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            auto it = r.counters.find("ns_per_triangle");
            if (r.run_type == Run::RT_Iteration && it != r.counters.end())
                m_perTriangle[r.benchmark_name()] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const
    {
        std::printf("\nNURBS tessellation, time per triangle relative to GLU (below 1: faster than GLU)\n");
        for (int samples : {8, 32, 64}) {
            const std::string s = std::to_string(samples);
            auto glu = m_perTriangle.find("BM_NurbsGlu/samples:" + s);
            // A size whose GLU run is missing, because it was filtered out, or whose time is zero
            // gives no line, which avoids dividing by it.
            if (glu == m_perTriangle.end() || glu->second <= 0.0)
                continue;
            const std::pair<const char*, std::string> ours[] = {
                {"scalar path", "BM_NurbsKernel/samples:" + s + "/sse:0"},
                {"packed path", "BM_NurbsKernel/samples:" + s + "/sse:1"},
                {"first tessellation (fresh arrays)", "BM_NurbsKernelCold/samples:" + s},
            };
            // A NURBS run that was not kept is left out of the ratios.
            for (const auto& [label, name] : ours) {
                auto it = m_perTriangle.find(name);
                if (it != m_perTriangle.end())
                    std::printf("  %2d samples per span, %s: %.3f\n", samples, label, it->second / glu->second);
            }
        }
    }

private:
    std::map<std::string, double> m_perTriangle;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Leftover arguments that the library did not recognise end the program with status 1 before
    // anything runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // The reporter is handed to the runner so it sees every run, and the ratios can only be
    // printed once all benchmarks have finished.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
