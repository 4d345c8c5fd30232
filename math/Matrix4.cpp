/*
 * A 4x4 float matrix stored by columns, so the entry at row r and column c is m[4 * c + r].
 * Rotations, translations and products all post-multiply the current matrix. Points are
 * transformed with a homogeneous divide, through the SSE or the scalar path depending on
 * cpu_has_sse().
 */
#include "math/Matrix4.h"

#include <cmath>
#include <cstring>

#include "math/Cpu.h"

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define VT_HAVE_SSE 1
#endif

Matrix4 Matrix4::Identity()
{
    Matrix4 r;
    r.SetIdentity();
    return r;
}

void Matrix4::SetIdentity()
{
    std::memset(m, 0, sizeof m);
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

namespace {

// Computes a = a * b into a scratch array first, because a's entries are still read while the
// product is summed.
void post_multiply(Matrix4& a, const Matrix4& b)
{
    float r[16];
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k)
                s += a.m[4 * k + row] * b.m[4 * c + k];
            r[4 * c + row] = s;
        }
    }
    std::memcpy(a.m, r, sizeof r);
}

} // namespace

void Matrix4::RotateX(float a)
{
    float c = std::cos(a), s = std::sin(a);
    Matrix4 r = Identity();
    r.m[5] = c;
    r.m[6] = -s;
    r.m[9] = s;
    r.m[10] = c;
    post_multiply(*this, r);
}

void Matrix4::RotateY(float a)
{
    float c = std::cos(a), s = std::sin(a);
    Matrix4 r = Identity();
    r.m[0] = c;
    r.m[2] = -s;
    r.m[8] = s;
    r.m[10] = c;
    post_multiply(*this, r);
}

void Matrix4::RotateZ(float a)
{
    float c = std::cos(a), s = std::sin(a);
    Matrix4 r = Identity();
    r.m[0] = c;
    r.m[1] = s;
    r.m[4] = -s;
    r.m[5] = c;
    post_multiply(*this, r);
}

// Equals post-multiplying by a translation when the bottom row is (0, 0, 0, 1); m[15] is never
// touched.
void Matrix4::Translate(const Point& p)
{
    m[12] += m[0] * p.x + m[4] * p.y + m[8] * p.z;
    m[13] += m[1] * p.x + m[5] * p.y + m[9] * p.z;
    m[14] += m[2] * p.x + m[6] * p.y + m[10] * p.z;
}

void Matrix4::Multiply(const Matrix4& other)
{
    post_multiply(*this, other);
}

void matrix_transform_point_scalar(const Matrix4& mat, const Point& p, Point& out)
{
    const float* e = mat.m;
    // The divide by w follows IEEE rules, so w = 0 gives infinities or NaN rather than an error.
    float w = e[3] * p.x + e[7] * p.y + e[11] * p.z + e[15];
    float x = (e[0] * p.x + e[4] * p.y + e[8] * p.z + e[12]) / w;
    float y = (e[1] * p.x + e[5] * p.y + e[9] * p.z + e[13]) / w;
    float z = (e[2] * p.x + e[6] * p.y + e[10] * p.z + e[14]) / w;
    out.Set(x, y, z);
}

void matrix_transform_point_sse(const Matrix4& mat, const Point& p, Point& out)
{
#ifdef VT_HAVE_SSE
    const float* e = mat.m;
    float w = e[3] * p.x + e[7] * p.y + e[11] * p.z + e[15];
    __m128 vw = _mm_set1_ps(w);
    // Each column is scaled and divided by w before the sum. The fourth lane holds w / w and is
    // dropped.
    __m128 c0 = _mm_div_ps(_mm_mul_ps(_mm_loadu_ps(e + 0), _mm_set1_ps(p.x)), vw);
    __m128 c1 = _mm_div_ps(_mm_mul_ps(_mm_loadu_ps(e + 4), _mm_set1_ps(p.y)), vw);
    __m128 c2 = _mm_div_ps(_mm_mul_ps(_mm_loadu_ps(e + 8), _mm_set1_ps(p.z)), vw);
    __m128 c3 = _mm_div_ps(_mm_loadu_ps(e + 12), vw);
    __m128 sum = _mm_add_ps(_mm_add_ps(c0, c1), _mm_add_ps(c2, c3));
    float r[4];
    _mm_storeu_ps(r, sum);
    out.Set(r[0], r[1], r[2]);
#else
    matrix_transform_point_scalar(mat, p, out);
#endif
}

void Matrix4::TransformPoint(const Point& p, Point& out) const
{
    // The SSE routine falls back to the scalar one itself when built without SSE.
    if (cpu_has_sse())
        matrix_transform_point_sse(*this, p, out);
    else
        matrix_transform_point_scalar(*this, p, out);
}

// Only the upper 3x3 part is used: translation and the homogeneous row are ignored.
void Matrix4::TransformVector(const Point& p, Point& out) const
{
    float x = m[0] * p.x + m[4] * p.y + m[8] * p.z;
    float y = m[1] * p.x + m[5] * p.y + m[9] * p.z;
    float z = m[2] * p.x + m[6] * p.y + m[10] * p.z;
    out.Set(x, y, z);
}
