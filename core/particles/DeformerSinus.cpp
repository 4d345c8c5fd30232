/*
 * Implements the sine deformer: each vertex's x and z are scaled by 1 + amplitude times a wave of
 * phase spatialFreq·y + t, where t follows the scene time. On a machine with SSE, the wave is a
 * cubic with the sine's zeros and is computed two vertices at a time in packed doubles. Otherwise
 * a true sine is used.
 */
#include "core/particles/DeformerSinus.h"

#include <algorithm>
#include <cmath>

#include "core/Scene.h"
#include "math/Cpu.h"
#include "math/NumberText.h"

#if defined(__SSE2__)
#include <emmintrin.h>
// When this name is left undefined it reads as 0 in #if, so the scalar cubic loop below is
// compiled instead.
#define VT_DEFORM_SSE2 1
#endif

namespace {

// The constant of the plain path (not the full double value of 2 pi).
constexpr double WAVE_TWO_PI = 6.283185;

// Spatial 10, y 0.025 and t 0 give u = 0.25 and sin = 1, so k = 1.1 at amplitude 0.1.
void deform_plain(int n, const Point* src, Point* dst, double spatial, double t, double amplitude)
{
    for (int i = 0; i < n; ++i) {
        double u = spatial * double(src[i].y) + t;
        double s = std::sin(u * WAVE_TWO_PI);
        double k = s * amplitude + 1.0;
        dst[i].x = float(k * double(src[i].x));
        dst[i].y = src[i].y;
        dst[i].z = float(k * double(src[i].z));
    }
}

// The fast path's wave: a cubic of the fractional phase f that, like sin 2 pi f, vanishes at 0,
// 1/2 and 1, with +-0.9375 at the quarter phases.
inline double cubic_wave(double u)
{
    double f = u - std::floor(u);
    double d = f - 0.5;
    // f = 0.25 gives d = -0.25 and 20·(-0.25)·(0.0625 - 0.25) = 0.9375; f = 0.75 gives -0.9375.
    return (20.0 * d) * (d * d - 0.25);
}

void deform_cubic_one(const Point& src, Point& dst, double spatial, double t, double amplitude)
{
    double u = spatial * double(src.y) + t;
    double k = cubic_wave(u) * amplitude + 1.0;
    dst.x = float(k * double(src.x));
    dst.y = src.y;
    dst.z = float(k * double(src.z));
}

#if VT_DEFORM_SSE2

void deform_fast(int n, const Point* src, Point* dst, double spatial, double t, double amplitude)
{
    const __m128d vs = _mm_set1_pd(spatial);
    const __m128d vt = _mm_set1_pd(t);
    const __m128d va = _mm_set1_pd(amplitude);
    const __m128d one = _mm_set1_pd(1.0);
    const __m128d half = _mm_set1_pd(0.5);
    const __m128d quarter = _mm_set1_pd(0.25);
    const __m128d twenty = _mm_set1_pd(20.0);
    const __m128d intLimit = _mm_set1_pd(2147483647.0);
    const __m128d signMask = _mm_set1_pd(-0.0);

    int i = 0;
    for (; i + 1 < n; i += 2) {
        // _mm_set_pd takes the high lane first, so lane 0 holds vertex i and xs[0] goes back to
        // it.
        __m128d y = _mm_set_pd(double(src[i + 1].y), double(src[i].y));
        __m128d u = _mm_add_pd(_mm_mul_pd(vs, y), vt);
        // Floor through truncation to 32-bit integers: exact while |u| fits; the rare pair
        // beyond that takes the plain form of the same cubic.
        if (_mm_movemask_pd(_mm_cmpge_pd(_mm_andnot_pd(signMask, u), intLimit)) != 0) {
            deform_cubic_one(src[i], dst[i], spatial, t, amplitude);
            deform_cubic_one(src[i + 1], dst[i + 1], spatial, t, amplitude);
            continue;
        }
        __m128d truncated = _mm_cvtepi32_pd(_mm_cvttpd_epi32(u));
        // Truncation rounds toward zero, so a negative non-integer comes out one too high: u =
        // -1.3 truncates to -1, which exceeds u, so 1 is subtracted to give -2 and f = 0.7.
        __m128d floor = _mm_sub_pd(truncated, _mm_and_pd(_mm_cmpgt_pd(truncated, u), one));
        __m128d d = _mm_sub_pd(_mm_sub_pd(u, floor), half);
        __m128d s = _mm_mul_pd(_mm_mul_pd(twenty, d), _mm_sub_pd(_mm_mul_pd(d, d), quarter));
        __m128d k = _mm_add_pd(_mm_mul_pd(s, va), one);
        __m128d x = _mm_mul_pd(k, _mm_set_pd(double(src[i + 1].x), double(src[i].x)));
        __m128d z = _mm_mul_pd(k, _mm_set_pd(double(src[i + 1].z), double(src[i].z)));
        double xs[2], zs[2];
        _mm_storeu_pd(xs, x);
        _mm_storeu_pd(zs, z);
        dst[i].x = float(xs[0]);
        dst[i].y = src[i].y;
        dst[i].z = float(zs[0]);
        dst[i + 1].x = float(xs[1]);
        dst[i + 1].y = src[i + 1].y;
        dst[i + 1].z = float(zs[1]);
    }
    if (i < n) // an odd count: the last vertex alone
        deform_cubic_one(src[i], dst[i], spatial, t, amplitude);
}

#else

void deform_fast(int n, const Point* src, Point* dst, double spatial, double t, double amplitude)
{
    for (int i = 0; i < n; ++i)
        deform_cubic_one(src[i], dst[i], spatial, t, amplitude);
}

#endif

} // namespace

CDeformerSinus::CDeformerSinus(CScene* scene) : CDeformer(scene) {}

CDeformerSinus::~CDeformerSinus() = default;

std::string CDeformerSinus::GetAttribute(const std::string& name)
{
    if (name == "amplitude")
        return text_format_f(m_amplitude);
    if (name == "spatialFreq")
        return text_format_f(m_spatialFreq);
    if (name == "timeFreq")
        return text_format_f(m_timeFreq);
    if (name == "direction")
        return m_deformDirection.ToString();
    if (name == "point")
        return m_point.ToString();
    return CDeformer::GetAttribute(name);
}

int CDeformerSinus::Deform(int n, const Point* source, Point* destination)
{
    // Empty or null input writes nothing and still reports 1.
    if (n <= 0 || !source || !destination)
        return 1;
    double time = m_scene ? double(m_scene->GetTime()) : 0.0;
    // Scene time 2500 with timeFreq 1 gives t = 2.5 waves of phase.
    double t = time * 0.001 * double(m_timeFreq);
    // When off, the vertices are written to the destination unchanged.
    if (m_deformerState == 0) {
        std::copy(source, source + n, destination);
        return 1;
    }
    // Only the runtime check chooses between cubic and sine; when compiled without SSE2,
    // deform_fast still uses the cubic, one vertex at a time.
    if (cpu_has_sse())
        deform_fast(n, source, destination, double(m_spatialFreq), t, double(m_amplitude));
    else
        deform_plain(n, source, destination, double(m_spatialFreq), t, double(m_amplitude));
    return 1;
}
