/*
 * Evaluates a NURBS surface on a grid of u and v samples with four-lane float arithmetic. It
 * writes 3 floats per point and, when normals is set, 3 per unit normal, v outer and u inner. For
 * each v sample, q + 1 control rows of its span are blended into one entry per control column,
 * holding the value and the v derivative. Each u sample then blends p + 1 of those entries into
 * the homogeneous point and both derivatives. Normals that fail in float are retried in double,
 * and those still degenerate are zeroed and recorded in work.degenerate.
 */
#include "geometry/kernel/NurbsEvaluator.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__SSE2__)

namespace {

// Broadcasts one lane of v. The shuffle mask must be a compile-time constant, hence one case per
// lane, and any lane above 2 gives lane 3.
inline __m128 splat(__m128 v, int lane)
{
    switch (lane) {
    case 0:
        return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
    case 1:
        return _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
    case 2:
        return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
    default:
        return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3));
    }
}

// 1 when every one of x, y, z lies strictly inside (-0.0001, 0.0001).
inline bool vanishing(__m128 g)
{
    // Clearing the sign bit gives absolute values, and the & 7 keeps the compare bits of x, y and
    // z only, so the weight lane is ignored.
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 tol = _mm_set1_ps(0.0001f);
    return (_mm_movemask_ps(_mm_cmplt_ps(_mm_and_ps(g, absMask), tol)) & 7) == 7;
}

} // namespace

void nurbs_grid_sse(const NurbsSurfaceView& s, NurbsWork& work, bool normals, float* points, float* normalsOut)
{
    const int p = s.degreeU, q = s.degreeV, nU = s.countU;
    const NurbsSamples& us = work.u;
    const NurbsSamples& vs = work.v;
    const int U = us.Count(), V = vs.Count();

    // u basis in single precision: values then derivatives, p + 1 each, per u sample.
    work.basisF.resize(static_cast<size_t>(U) * 2 * (p + 1));
    for (int ui = 0; ui < U; ++ui) {
        float* b = work.basisF.data() + static_cast<size_t>(ui) * 2 * (p + 1);
        for (int j = 0; j <= p; ++j) {
            b[j] = float(us.Values(ui)[j]);
            b[p + 1 + j] = float(us.Derivatives(ui)[j]);
        }
    }
    // One entry per control column, 8 floats: the v-blended homogeneous point, then its v
    // derivative.
    work.rowsF.resize(static_cast<size_t>(nU) * 8);
    float* rows = work.rowsF.data();
    const float* net = work.netF.data();
    const __m128 zero = _mm_setzero_ps();

    for (int vi = 0; vi < V; ++vi) {
        const int b = vs.records[vi].span;
        const double* Nv = vs.Values(vi);
        const double* Dv = vs.Derivatives(vi);
        for (int c = 0; c < nU; ++c) {
            _mm_storeu_ps(rows + 8 * c, zero);
            _mm_storeu_ps(rows + 8 * c + 4, zero);
        }
        for (int i = 0; i <= q; ++i) {
            // Control row b - q + i of the net, nU points of 4 floats each, so rows b - q through
            // b must all exist.
            const float* P = net + static_cast<size_t>(b - q + i) * nU * 4;
            const __m128 n = _mm_set1_ps(float(Nv[i])), d = _mm_set1_ps(float(Dv[i]));
            for (int c = 0; c < nU; ++c) {
                const __m128 point = _mm_loadu_ps(P + 4 * c);
                float* r = rows + 8 * c;
                _mm_storeu_ps(r, _mm_add_ps(_mm_loadu_ps(r), _mm_mul_ps(n, point)));
                _mm_storeu_ps(r + 4, _mm_add_ps(_mm_loadu_ps(r + 4), _mm_mul_ps(d, point)));
            }
        }
        for (int ui = 0; ui < U; ++ui) {
            const int a = us.records[ui].span;
            const float* basis = work.basisF.data() + static_cast<size_t>(ui) * 2 * (p + 1);
            __m128 A = zero, Au = zero, Av = zero;
            for (int j = 0; j <= p; ++j) {
                // Entries a - p through a are the control columns whose u basis functions are
                // non-zero on span a. Au pairs the u derivatives with the values, and Av pairs the
                // u values with the v derivatives.
                const float* r = rows + 8 * (a - p + j);
                const __m128 n = _mm_set1_ps(basis[j]);
                const __m128 d = _mm_set1_ps(basis[p + 1 + j]);
                const __m128 row = _mm_loadu_ps(r);
                A = _mm_add_ps(A, _mm_mul_ps(n, row));
                Au = _mm_add_ps(Au, _mm_mul_ps(d, row));
                Av = _mm_add_ps(Av, _mm_mul_ps(n, _mm_loadu_ps(r + 4)));
            }
            const size_t o = 3 * (static_cast<size_t>(vi) * U + ui);
            const __m128 W = splat(A, 3);
            float lanes[4];
            // A zero weight gives the origin instead of a division by zero.
            if (_mm_cvtss_f32(W) != 0.0f) {
                _mm_storeu_ps(lanes, _mm_div_ps(A, W));
                points[o] = lanes[0];
                points[o + 1] = lanes[1];
                points[o + 2] = lanes[2];
            } else {
                points[o] = points[o + 1] = points[o + 2] = 0.0f;
            }
            if (!normals)
                continue;
            // Quotient rule: the derivative of A / W is (W * A' - W' * A) / W^2. Only the
            // numerator is formed, since the positive factor 1 / W^2 does not change the normal's
            // direction. Without the rational flag the W' term is left out.
            __m128 Gu = _mm_mul_ps(W, Au), Gv = _mm_mul_ps(W, Av);
            if (s.rational) {
                Gu = _mm_sub_ps(Gu, _mm_mul_ps(splat(Au, 3), A));
                Gv = _mm_sub_ps(Gv, _mm_mul_ps(splat(Av, 3), A));
            }
            int bits = (vanishing(Gu) ? NURBS_DEGENERATE_U : 0) | (vanishing(Gv) ? NURBS_DEGENERATE_V : 0);
            if (!bits) {
                // The shuffles give (y, z, x) and (z, x, y) of each vector, so lanes 0 to 2 hold
                // Gu x Gv.
                const __m128 cross =
                    _mm_sub_ps(_mm_mul_ps(_mm_shuffle_ps(Gu, Gu, _MM_SHUFFLE(3, 0, 2, 1)),
                                          _mm_shuffle_ps(Gv, Gv, _MM_SHUFFLE(3, 1, 0, 2))),
                               _mm_mul_ps(_mm_shuffle_ps(Gu, Gu, _MM_SHUFFLE(3, 1, 0, 2)),
                                          _mm_shuffle_ps(Gv, Gv, _MM_SHUFFLE(3, 0, 2, 1))));
                _mm_storeu_ps(lanes, cross);
                const float len2 = lanes[0] * lanes[0] + lanes[1] * lanes[1] + lanes[2] * lanes[2];
                if (len2 > 0.0f && std::isfinite(len2)) {
                    const float inv = 1.0f / std::sqrt(len2);
                    normalsOut[o] = lanes[0] * inv;
                    normalsOut[o + 1] = lanes[1] * inv;
                    normalsOut[o + 2] = lanes[2] * inv;
                    continue;
                }
                // Out of single-precision range or parallel: settle it in double.
                double point[3], normal[3];
                const NurbsBasisRef ur{a, us.Values(ui), us.Derivatives(ui)};
                const NurbsBasisRef vr{b, Nv, Dv};
                // The flags of the double evaluation replace bits, so a failure there reaches the
                // degenerate branch below with its own flags.
                bits = nurbs_point_normal(s, ur, vr, true, point, normal);
                if (!bits) {
                    for (int e = 0; e < 3; ++e)
                        normalsOut[o + e] = float(normal[e]);
                    continue;
                }
            }
            // Reached when a derivative vanished or the double retry failed.
            normalsOut[o] = normalsOut[o + 1] = normalsOut[o + 2] = 0.0f;
            work.degenerate.push_back({ui, vi, bits});
        }
    }
}

#else

void nurbs_grid_sse(const NurbsSurfaceView& s, NurbsWork& work, bool normals, float* points, float* normalsOut)
{
    // Without packed instructions the scalar loop stands in; it needs the net in double.
    const size_t count = static_cast<size_t>(s.countU) * s.countV;
    // netD gets countU * countV * 4 doubles, each a widened float of netF.
    work.netD.resize(count * 4);
    for (size_t i = 0; i < count * 4; ++i)
        work.netD[i] = work.netF[i];
    nurbs_grid_scalar(s, work, normals, points, normalsOut);
}

#endif
