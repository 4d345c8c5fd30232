/*
 * Evaluates a NURBS surface over a grid of parameter samples. nurbs_evaluate_grid first nudges the
 * knot runs in place, then builds one sample list per direction with nurbs_build_samples, which
 * uses nurbs_mid_span_samples and nurbs_basis. It then packs the control net into the NurbsWork
 * buffers and runs the scalar or SSE grid loop. Samples whose tangents vanish or are parallel are
 * collected in work.degenerate, retried by nurbs_fix_normal with a parameter moved towards a
 * neighbour, and any still failing take the mean of their grid neighbours. The work structure is
 * shared by these steps, so the samples and the packed net must be built before the grid loop
 * reads them.
 */
#include "geometry/kernel/NurbsEvaluator.h"

#include <algorithm>
#include <cmath>

#include "math/Cpu.h"
#include "geometry/kernel/KernelLimits.h"
#include "platform/memory/MemoryHint.h"

namespace {

// Absolute bound on each component of the unnormalised tangents Gu and Gv; for rational surfaces
// those tangents are the true derivatives multiplied by W squared.
constexpr double DERIVATIVE_TOLERANCE = 0.0001;

// The pointers point into the vectors of s, so they stay valid only while s is not rebuilt.
NurbsBasisRef basis_ref(const NurbsSamples& s, int i)
{
    return NurbsBasisRef{s.records[i].span, s.Values(i), s.Derivatives(i)};
}

// The sample of index i moved 1% towards its predecessor (or, for the first, its successor),
// with its basis recomputed into values and derivatives. False when there is no neighbour.
bool moved_basis(const NurbsSamples& s, int i, const float* knots, double* values, double* derivatives,
                 NurbsBasisRef* out)
{
    int n = s.Count();
    double t = s.records[i].t;
    int span;
    if (i > 0) {
        // Example: t = 0.5 with predecessor at 0.4 gives t = 0.499, and the basis is then taken in
        // the predecessor's span.
        t += -0.01 * (t - s.records[i - 1].t);
        span = s.records[i - 1].span;
    } else if (n > 1) {
        t += 0.01 * (s.records[1].t - t);
        span = s.records[1].span;
    } else {
        return false;
    }
    // out points into the caller's values and derivatives buffers, so those buffers must outlive
    // out.
    nurbs_basis(t, span, s.degree, knots, values, derivatives);
    *out = NurbsBasisRef{span, values, derivatives};
    return true;
}

} // namespace

void nurbs_adjust_knot_runs(std::vector<float>& k, int degree)
{
    const int count = static_cast<int>(k.size());
    int start = 0;
    // Runs that touch either end of the vector (start 0 or end equal to count) are never changed,
    // so clamped end knots keep their full multiplicity.
    while (start < count) {
        int end = start + 1;
        while (end < count && k[end] == k[start])
            ++end;
        // A run of degree + 1 equal interior knots would tear the surface apart; its last knot
        // moves forward by a thousandth of the span before it, but never up to the next knot.
        if (start > 0 && end < count && end - start >= degree + 1) {
            // Example, degree 2, knots 0 0 0 1 1 1 2 2 2: the run at indices 3..5 gives moved = 1
            // + 0.001 * (1 - 0) = 1.001 and limit = 1.5, so k[5] becomes 1.001.
            float moved = k[end - 1] + 0.001f * (k[end - 1] - k[start - 1]);
            float limit = k[end - 1] + 0.5f * (k[end] - k[end - 1]);
            k[end - 1] = std::min(moved, limit);
        }
        start = end;
    }
}

int nurbs_mid_span_samples(double a, double b, double c, int n)
{
    const double length = b - a;
    // Counts from n up to 1.5n are tried first, then counts below n down to max(2, 2n/3); result
    // stays n when no count does better.
    const int hi = static_cast<int>(1.5 * n);
    const int lo = std::max(2, n * 2 / 3);
    int result = n;
    double best = length;
    // r is the distance from c down to the grid point below it, and step - r is the distance up to
    // the next one; a new count wins only if it is at least 5% closer than the best so far, and
    // the search stops once best is under 0.001. Example a = 0, b = 1, c = 0.5, n = 3: m = 3 gives
    // best 1/6, and m = 4 gives r = 0, so 4 is returned.
    auto test = [&](int m) {
        double step = length / m;
        double k = std::trunc((c - a) / step);
        double r = (c - a) - k * step;
        double threshold = 0.95 * best;
        if (r < threshold) {
            result = m;
            best = r;
            threshold = 0.95 * r;
        }
        if (step - r < threshold) {
            result = m;
            best = step - r;
        }
        return best < 0.001;
    };
    for (int m = std::max(n, 1); m <= hi; ++m) {
        if (test(m))
            return result;
    }
    for (int m = n - 1; m >= lo; --m) {
        if (test(m))
            break;
    }
    return result;
}

void nurbs_basis(double t, int span, int p, const float* k, double* values, double* derivatives)
{
    // values[j] holds N(span - d + j, d) for the current degree d.
    double previous[NURBS_MAX_DEGREE + 1];
    // Cox-de Boor raising: every degree d - 1 value splits into a share alpha for the next
    // function and 1 - alpha for its own, and a zero knot difference from repeated knots gives
    // alpha 0. The buffers hold NURBS_MAX_DEGREE + 1 entries, so p must not exceed that.
    values[0] = 1.0;
    previous[0] = 1.0;
    for (int d = 1; d <= p; ++d) {
        // Keeps the degree p - 1 values before the last raise, because the derivative formula
        // below needs them.
        if (d == p) {
            for (int j = 0; j < d; ++j)
                previous[j] = values[j];
        }
        // Zeroed on every pass, because each entry receives contributions from two neighbours.
        double next[NURBS_MAX_DEGREE + 1] = {};
        for (int j = 0; j < d; ++j) {
            int m = span - (d - 1) + j;
            double denominator = double(k[m + d]) - k[m];
            double alpha = denominator != 0.0 ? (t - k[m]) / denominator : 0.0;
            next[j + 1] += alpha * values[j];
            next[j] += (1.0 - alpha) * values[j];
        }
        for (int j = 0; j <= d; ++j)
            values[j] = next[j];
    }
    if (!derivatives)
        return;
    if (p == 0) {
        derivatives[0] = 0.0;
        return;
    }
    // previous[j] holds N(span - p + 1 + j, p - 1).
    for (int jj = 0; jj <= p; ++jj) {
        int m = span - p + jj;
        double d = 0.0;
        if (jj >= 1) {
            double den = double(k[m + p]) - k[m];
            if (den != 0.0)
                d += previous[jj - 1] / den;
        }
        if (jj <= p - 1) {
            double den = double(k[m + p + 1]) - k[m + 1];
            if (den != 0.0)
                d -= previous[jj] / den;
        }
        derivatives[jj] = d;
    }
}

bool nurbs_build_samples(NurbsSamples& out, int p, int n, const std::vector<float>& k, int S, bool normals,
                         long long maxRecords)
{
    out.degree = p;
    out.records.clear();
    out.values.clear();
    out.derivatives.clear();
    // Middle of the whole parameter range k[0]..k[n+p]; the one sample per direction that may be
    // snapped onto it.
    const double mid = (double(k[0]) + k[static_cast<size_t>(n) + p]) * 0.5;
    auto spanSamples = [&](int i) {
        if (k[i] < mid && mid < k[i + 1])
            return nurbs_mid_span_samples(k[i], k[i + 1], mid, S);
        return S;
    };

    // Count first, so that a hostile knot vector cannot make the records outgrow the caps.
    long long total = 1;
    {
        int multiplicity = 1;
        bool any = false;
        for (int i = p; i <= n - 1; ++i) {
            if (k[i] < k[i + 1]) {
                multiplicity = 1;
                total += spanSamples(i);
                any = true;
            } else {
                ++multiplicity;
                // A crease record is counted exactly when the second loop appends one: at the p-th
                // equal knot, after some interval has produced samples, and only when normals are
                // wanted.
                if (multiplicity == p && any && normals)
                    ++total;
            }
            // Checked on every interval, so the build stops before any reserve or allocation.
            if (total > maxRecords)
                return false;
        }
    }
    out.records.reserve(static_cast<size_t>(total));
    out.values.reserve(static_cast<size_t>(total) * (p + 1));
    out.derivatives.reserve(static_cast<size_t>(total) * (p + 1));

    // Scratch buffers that each nurbs_basis call fills before append copies p + 1 entries of each.
    double values[NURBS_MAX_DEGREE + 1], derivatives[NURBS_MAX_DEGREE + 1];
    auto append = [&](double t, int span, int interval) {
        out.records.push_back(NurbsSample{t, span, interval});
        out.values.insert(out.values.end(), values, values + p + 1);
        out.derivatives.insert(out.derivatives.end(), derivatives, derivatives + p + 1);
    };
    int multiplicity = 1;
    for (int i = p; i <= n - 1; ++i) {
        if (k[i] < k[i + 1]) {
            multiplicity = 1;
            bool snapping = k[i] < mid && mid < k[i + 1];
            int m = spanSamples(i);
            double step = (double(k[i + 1]) - k[i]) / m;
            for (int j = 0; j < m; ++j) {
                double t = k[i] + j * step;
                // The first sample within half a step of mid is moved exactly onto it, and only
                // once.
                if (snapping && mid - 0.5 * step <= t && t <= mid + 0.5 * step) {
                    t = mid;
                    snapping = false;
                }
                // The first sample of each later interval lies on knot k[i] and takes span i - 1,
                // so its span differs from its interval; the very first record takes span i.
                int span = (j == 0 && !out.records.empty()) ? i - 1 : i;
                nurbs_basis(t, span, p, k.data(), values, derivatives);
                append(t, span, i);
            }
        } else {
            ++multiplicity;
            if (multiplicity == p && !out.records.empty() && normals) {
                // The surface is only continuous here: repeat the point at the knot with the
                // derivatives from just before it.
                int span = out.records.back().span;
                double before = out.records.back().t;
                double ignored[NURBS_MAX_DEGREE + 1];
                nurbs_basis(k[i], span, p, k.data(), values, ignored);
                // The values are taken at the knot itself, but the derivatives are taken 0.1% of
                // the way back towards the previous record. Example: k[i] = 1 and before = 0.9
                // give t = 0.9999, which is the t stored in the record.
                double t = k[i] - 0.001 * (k[i] - before);
                nurbs_basis(t, span, p, k.data(), ignored, derivatives);
                append(t, span, i);
            }
        }
    }
    // The loop above never samples the end of an interval, so the end of the range k[n] gets its
    // own record. Example: one interval [0, 1] with S = 4 gives t = 0, 0.25, 0.5, 0.75 and 1, five
    // records, as counted.
    nurbs_basis(k[n], n - 1, p, k.data(), values, derivatives);
    append(k[n], n - 1, n - 1);
    return true;
}

int nurbs_point_normal(const NurbsSurfaceView& s, const NurbsBasisRef& u, const NurbsBasisRef& v, bool normals,
                       double point[3], double normal[3])
{
    const int p = s.degreeU, q = s.degreeV;
    const int stride = s.rational ? 4 : 3;
    // A, Au and Av accumulate the homogeneous point and its u and v derivatives over the (q + 1) x
    // (p + 1) control points; the net is v outer, so row v.span - q + i is offset by countU per
    // row.
    double A[4] = {}, Au[4] = {}, Av[4] = {};
    for (int i = 0; i <= q; ++i) {
        const int row = v.span - q + i;
        for (int j = 0; j <= p; ++j) {
            const int column = u.span - p + j;
            const float* P = s.net + (static_cast<size_t>(row) * s.countU + column) * stride;
            const double c[4] = {P[0], P[1], P[2], s.rational ? double(P[3]) : 1.0};
            const double nn = v.values[i] * u.values[j];
            const double du = v.values[i] * u.derivatives[j];
            const double dv = v.derivatives[i] * u.values[j];
            for (int e = 0; e < 4; ++e) {
                A[e] += nn * c[e];
                Au[e] += du * c[e];
                Av[e] += dv * c[e];
            }
        }
    }
    const double W = A[3];
    double Gu[3], Gv[3];
    for (int e = 0; e < 3; ++e) {
        // Quotient rule for A/W without the division by W squared, which leaves the normal
        // direction unchanged; non-rational surfaces have W = 1 and no weight derivative term.
        Gu[e] = W * Au[e] - (s.rational ? Au[3] * A[e] : 0.0);
        Gv[e] = W * Av[e] - (s.rational ? Av[3] * A[e] : 0.0);
    }
    for (int e = 0; e < 3; ++e)
        point[e] = W != 0.0 ? A[e] / W : 0.0;
    if (!normals)
        return 0;
    auto small = [](const double* g) {
        return std::fabs(g[0]) < DERIVATIVE_TOLERANCE && std::fabs(g[1]) < DERIVATIVE_TOLERANCE &&
               std::fabs(g[2]) < DERIVATIVE_TOLERANCE;
    };
    int bits = (small(Gu) ? NURBS_DEGENERATE_U : 0) | (small(Gv) ? NURBS_DEGENERATE_V : 0);
    if (bits)
        return bits;
    const double c[3] = {Gu[1] * Gv[2] - Gu[2] * Gv[1], Gu[2] * Gv[0] - Gu[0] * Gv[2], Gu[0] * Gv[1] - Gu[1] * Gv[0]};
    const double len = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    // Parallel derivatives leave no normal either: treat them like vanishing ones.
    if (!(len > 0.0) || !std::isfinite(len))
        return NURBS_DEGENERATE_U | NURBS_DEGENERATE_V;
    for (int e = 0; e < 3; ++e)
        normal[e] = c[e] / len;
    return 0;
}

bool nurbs_fix_normal(const NurbsSurfaceView& s, const NurbsSamples& us, const NurbsSamples& vs, int ui, int vi,
                      int bits, double normal[3])
{
    // Starts from the stored bases; only the direction paired with each degeneracy bit is
    // replaced, and a sample without a neighbour keeps its stored basis.
    NurbsBasisRef u = basis_ref(us, ui), v = basis_ref(vs, vi);
    double uValues[NURBS_MAX_DEGREE + 1], uDerivatives[NURBS_MAX_DEGREE + 1];
    double vValues[NURBS_MAX_DEGREE + 1], vDerivatives[NURBS_MAX_DEGREE + 1];
    // No usable v derivative: step along u, and the other way round.
    if (bits & NURBS_DEGENERATE_V)
        moved_basis(us, ui, s.knotsU->data(), uValues, uDerivatives, &u);
    if (bits & NURBS_DEGENERATE_U)
        moved_basis(vs, vi, s.knotsV->data(), vValues, vDerivatives, &v);
    double point[3];
    // The point is discarded; success means both tangents are usable and a normal was written.
    return nurbs_point_normal(s, u, v, true, point, normal) == 0;
}

void nurbs_grid_scalar(const NurbsSurfaceView& s, NurbsWork& work, bool normals, float* points, float* normalsOut)
{
    const int p = s.degreeU, q = s.degreeV, nU = s.countU;
    const NurbsSamples& us = work.u;
    const NurbsSamples& vs = work.v;
    const int U = us.Count(), V = vs.Count();
    // Per u control point, four homogeneous coordinates weighted by the v basis values, then four
    // weighted by the v derivatives. The loop reads work.netD, so pack_net must have run in double
    // precision first.
    work.rowsD.assign(static_cast<size_t>(nU) * 8, 0.0);
    double* rows = work.rowsD.data();
    const double* net = work.netD.data();
    for (int vi = 0; vi < V; ++vi) {
        // Contract the q + 1 control rows of this v sample once; every u sample then needs only
        // p + 1 terms.
        const int b = vs.records[vi].span;
        const double* Nv = vs.Values(vi);
        const double* Dv = vs.Derivatives(vi);
        std::fill(work.rowsD.begin(), work.rowsD.end(), 0.0);
        for (int i = 0; i <= q; ++i) {
            const double* P = net + static_cast<size_t>(b - q + i) * nU * 4;
            const double n = Nv[i], d = Dv[i];
            for (int c = 0; c < nU; ++c) {
                double* r = rows + 8 * static_cast<size_t>(c);
                for (int e = 0; e < 4; ++e) {
                    r[e] += n * P[4 * c + e];
                    r[4 + e] += d * P[4 * c + e];
                }
            }
        }
        for (int ui = 0; ui < U; ++ui) {
            const int a = us.records[ui].span;
            const double* Nu = us.Values(ui);
            const double* Du = us.Derivatives(ui);
            double A[4] = {}, Au[4] = {}, Av[4] = {};
            for (int j = 0; j <= p; ++j) {
                // The p + 1 contracted rows a - p .. a are the only ones the u basis touches.
                const double* r = rows + 8 * static_cast<size_t>(a - p + j);
                for (int e = 0; e < 4; ++e) {
                    A[e] += Nu[j] * r[e];
                    Au[e] += Du[j] * r[e];
                    Av[e] += Nu[j] * r[4 + e];
                }
            }
            // Points and normals are laid out v outer, three floats per sample.
            const size_t o = 3 * (static_cast<size_t>(vi) * U + ui);
            const double W = A[3];
            for (int e = 0; e < 3; ++e)
                points[o + e] = W != 0.0 ? float(A[e] / W) : 0.0f;
            if (!normals)
                continue;
            double Gu[3], Gv[3];
            for (int e = 0; e < 3; ++e) {
                Gu[e] = W * Au[e] - (s.rational ? Au[3] * A[e] : 0.0);
                Gv[e] = W * Av[e] - (s.rational ? Av[3] * A[e] : 0.0);
            }
            auto small = [](const double* g) {
                return std::fabs(g[0]) < DERIVATIVE_TOLERANCE && std::fabs(g[1]) < DERIVATIVE_TOLERANCE &&
                       std::fabs(g[2]) < DERIVATIVE_TOLERANCE;
            };
            int bits = (small(Gu) ? NURBS_DEGENERATE_U : 0) | (small(Gv) ? NURBS_DEGENERATE_V : 0);
            if (!bits) {
                const double c[3] = {Gu[1] * Gv[2] - Gu[2] * Gv[1], Gu[2] * Gv[0] - Gu[0] * Gv[2],
                                     Gu[0] * Gv[1] - Gu[1] * Gv[0]};
                const double len = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
                if (len > 0.0 && std::isfinite(len)) {
                    for (int e = 0; e < 3; ++e)
                        normalsOut[o + e] = float(c[e] / len);
                    continue;
                }
                // Parallel or non-finite tangents set both bits, so nurbs_fix_normal moves both
                // parameters.
                bits = NURBS_DEGENERATE_U | NURBS_DEGENERATE_V;
            }
            normalsOut[o] = normalsOut[o + 1] = normalsOut[o + 2] = 0.0f;
            // The list is appended to but never cleared here; nurbs_evaluate_grid clears it before
            // the loop.
            work.degenerate.push_back({ui, vi, bits});
        }
    }
}

namespace {

void pack_net(const NurbsSurfaceView& s, NurbsWork& work, bool single)
{
    const size_t count = static_cast<size_t>(s.countU) * s.countV;
    const int stride = s.rational ? 4 : 3;
    // Only the buffer for the chosen path is filled; rational control points keep their stored
    // weighted coordinates and weight.
    if (single)
        work.netF.resize(count * 4);
    else
        work.netD.resize(count * 4);
    for (size_t i = 0; i < count; ++i) {
        const float* P = s.net + i * stride;
        const float w = s.rational ? P[3] : 1.0f;
        for (int e = 0; e < 3; ++e) {
            if (single)
                work.netF[4 * i + e] = P[e];
            else
                work.netD[4 * i + e] = P[e];
        }
        if (single)
            work.netF[4 * i + 3] = w;
        else
            work.netD[4 * i + 3] = w;
    }
}

// Degenerate normals that the 1% move could not mend are zero; they take the mean of their
// defined grid neighbours, or (0, 0, 1) when no neighbour has one.
void fill_failed_normals(const std::vector<unsigned char>& failed, int U, int V, float* normals)
{
    for (int vi = 0; vi < V; ++vi) {
        for (int ui = 0; ui < U; ++ui) {
            const size_t o = static_cast<size_t>(vi) * U + ui;
            if (!failed[o])
                continue;
            double sum[3] = {};
            // Scans the eight neighbours and skips the failed ones. A filled sample stays marked
            // as failed, so it never feeds later samples. Example: neighbours (0, 0, 1) and (1, 0,
            // 0) give about (0.707, 0, 0.707).
            for (int dv = -1; dv <= 1; ++dv) {
                for (int du = -1; du <= 1; ++du) {
                    const int x = ui + du, y = vi + dv;
                    if ((du == 0 && dv == 0) || x < 0 || y < 0 || x >= U || y >= V)
                        continue;
                    const size_t n = static_cast<size_t>(y) * U + x;
                    if (failed[n])
                        continue;
                    for (int e = 0; e < 3; ++e)
                        sum[e] += normals[3 * n + e];
                }
            }
            const double len = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
            for (int e = 0; e < 3; ++e)
                normals[3 * o + e] = len > 0.0 ? float(sum[e] / len) : (e == 2 ? 1.0f : 0.0f);
        }
    }
}

} // namespace

bool nurbs_evaluate_grid(NurbsSurfaceView& s, int segmentsU, int segmentsV, bool normals, NurbsWork& work,
                         int* samplesU, int* samplesV, std::vector<float>& points, std::vector<float>& normalsOut)
{
    *samplesU = *samplesV = 0;
    points.clear();
    normalsOut.clear();
    // Computed in long long so that the maximum int plus one cannot overflow; a negative segment
    // count gives a value below 1 and is rejected.
    const long long Su = static_cast<long long>(segmentsU) + 1, Sv = static_cast<long long>(segmentsV) + 1;
    if (Su < 1 || Sv < 1 || Su > KERNEL_MAX_SAMPLES_PER_SPAN || Sv > KERNEL_MAX_SAMPLES_PER_SPAN)
        return false;
    // Changes the caller's knot vectors in place before any sampling.
    nurbs_adjust_knot_runs(*s.knotsU, s.degreeU);
    nurbs_adjust_knot_runs(*s.knotsV, s.degreeV);
    // Each direction is capped by the grid-point limit alone; the product of the two is checked
    // next.
    if (!nurbs_build_samples(work.u, s.degreeU, s.countU, *s.knotsU, int(Su), normals, KERNEL_MAX_GRID_POINTS) ||
        !nurbs_build_samples(work.v, s.degreeV, s.countV, *s.knotsV, int(Sv), normals, KERNEL_MAX_GRID_POINTS))
        return false;
    const int U = work.u.Count(), V = work.v.Count();
    if (static_cast<long long>(U) * V > KERNEL_MAX_GRID_POINTS)
        return false;
    const size_t total = static_cast<size_t>(U) * V;
    large_array_resize(points, total * 3);
    if (normals)
        large_array_resize(normalsOut, total * 3);
    work.degenerate.clear();
    // The same test picks both the packing precision and the grid loop, which keeps the packed net
    // and the loop that reads it consistent.
    const bool fast = cpu_has_sse() == 1;
    pack_net(s, work, fast);
    if (fast)
        nurbs_grid_sse(s, work, normals, points.data(), normalsOut.data());
    else
        nurbs_grid_scalar(s, work, normals, points.data(), normalsOut.data());

    if (normals && !work.degenerate.empty()) {
        // Allocated only when the first fix fails; one flag per grid sample.
        std::vector<unsigned char> failed;
        for (const NurbsWork::Degenerate& d : work.degenerate) {
            double n[3];
            const size_t o = static_cast<size_t>(d.v) * U + d.u;
            if (nurbs_fix_normal(s, work.u, work.v, d.u, d.v, d.bits, n)) {
                for (int e = 0; e < 3; ++e)
                    normalsOut[3 * o + e] = float(n[e]);
            } else {
                if (failed.empty())
                    failed.assign(total, 0);
                failed[o] = 1;
            }
        }
        if (!failed.empty())
            fill_failed_normals(failed, U, V, normalsOut.data());
    }
    *samplesU = U;
    *samplesV = V;
    return true;
}
