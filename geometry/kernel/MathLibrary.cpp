/*
 * Implements CMathLibrary, a process-wide replaceable object that does matrix, quaternion and fast
 * inverse square root arithmetic on raw float arrays. Matrices are 16 floats in column-major
 * order, element 4 * c + r being row r of column c, and quaternions are four floats w, x, y, z.
 * Instance creates the first object on demand, and Install swaps in another, handing the old one
 * to Release; a static initializer makes the first object at startup. Many routines build their
 * result in a local first, so out may then be the same array as an input.
 */
#include "geometry/kernel/MathLibrary.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Function-local statics are made on first use, so the startup call to Instance works whatever
// order other files initialize in.
std::unique_ptr<CMathLibrary>& current()
{
    static std::unique_ptr<CMathLibrary> object;
    return object;
}

unsigned char* rsqrt_table()
{
    static unsigned char table[128];
    return table;
}

bool& rsqrt_table_built()
{
    static bool built = false;
    return built;
}

// The first object is made when the module starts, so Get never answers null afterwards.
const bool g_started = (CMathLibrary::Instance() != nullptr);

void copy16(float* dst, const float* src)
{
    std::memcpy(dst, src, 16 * sizeof(float));
}

void set_identity(float* m)
{
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

double dot3(const Point* a, const Point* b)
{
    return double(a->x) * b->x + double(a->y) * b->y + double(a->z) * b->z;
}

double det3(double a0, double a1, double a2, double b0, double b1, double b2, double c0, double c1, double c2)
{
    return a0 * (b1 * c2 - b2 * c1) - b0 * (a1 * c2 - a2 * c1) + c0 * (a1 * b2 - a2 * b1);
}

} // namespace

// Builds the 128-entry byte table once; each entry keeps eight bits of 1/sqrt, computed in double,
// of a float built from the index.
void math_build_rsqrt_table()
{
    if (rsqrt_table_built())
        return;
    unsigned char* table = rsqrt_table();
    for (std::uint32_t i = 0; i < 128; ++i) {
        float x = std::bit_cast<float>((i | 0x1f80u) << 17);
        float r = float(1.0 / std::sqrt(double(x)));
        std::uint32_t bits = std::bit_cast<std::uint32_t>(r) + 0x2000u;
        table[i] = static_cast<unsigned char>((bits >> 15) & 0xffu);
    }
    table[64] = 255;
    rsqrt_table_built() = true;
}

const unsigned char* math_rsqrt_table()
{
    math_build_rsqrt_table();
    return rsqrt_table();
}

CMathLibrary::CMathLibrary()
{
    math_build_rsqrt_table();
}

CMathLibrary::~CMathLibrary() = default;

// Creates and installs a default object only when none is current; otherwise it returns the
// current one.
CMathLibrary* CMathLibrary::Instance()
{
    if (!current())
        Install(new CMathLibrary());
    return current().get();
}

CMathLibrary* CMathLibrary::Get()
{
    (void)g_started;
    return current().get();
}

// Takes ownership of object. The old one is detached from the holder first, so resetting the
// holder cannot delete it, and it is passed to Release only after the new object's OnInstall has
// run. Null or the current object is ignored.
void CMathLibrary::Install(CMathLibrary* object)
{
    if (!object || object == current().get())
        return;
    CMathLibrary* previous = current().release();
    object->OnInstall();
    if (previous)
        previous->Release();
    current().reset(object);
}

void CMathLibrary::OnInstall()
{
}

// In this class Release deletes the object, so an object given to Install must come from new.
void CMathLibrary::Release()
{
    delete this;
}

std::unique_ptr<float[]> CMathLibrary::CloneMatrix(const float* m)
{
    std::unique_ptr<float[]> copy(new float[16]);
    copy16(copy.get(), m);
    return copy;
}

// Skips the copy when both pointers are the same array, since memcpy needs distinct ones.
void CMathLibrary::CopyMatrix(float* dst, const float* src)
{
    if (dst != src)
        copy16(dst, src);
}

void CMathLibrary::Cross(Point* out, const Point* a, const Point* b)
{
    float x = a->y * b->z - a->z * b->y;
    float y = a->z * b->x - a->x * b->z;
    float z = a->x * b->y - a->y * b->x;
    out->Set(x, y, z);
}

void CMathLibrary::SetIdentity(float* m)
{
    set_identity(m);
}

void CMathLibrary::SetZero(float* m)
{
    for (int i = 0; i < 16; ++i)
        m[i] = 0.0f;
}

void CMathLibrary::Add(float* out, const float* a, const float* b)
{
    for (int i = 0; i < 16; ++i)
        out[i] = a[i] + b[i];
}

void CMathLibrary::Subtract(float* out, const float* a, const float* b)
{
    for (int i = 0; i < 16; ++i)
        out[i] = a[i] - b[i];
}

void CMathLibrary::Multiply(float* out, const float* a, const float* b)
{
    // out = a * b: row r of a against column c of b, summed in double and staged in r so that out
    // may be a or b.
    float r[16];
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            double s = 0.0;
            for (int k = 0; k < 4; ++k)
                s += double(a[4 * k + row]) * b[4 * c + k];
            r[4 * c + row] = float(s);
        }
    }
    copy16(out, r);
}

void CMathLibrary::TransformPoint(Point* out, const float* m, const Point* p)
{
    // Homogeneous transform: the bottom row gives w, and a zero w leaves out untouched.
    double w = double(m[3]) * p->x + double(m[7]) * p->y + double(m[11]) * p->z + m[15];
    if (w == 0.0)
        return;
    double x = double(m[0]) * p->x + double(m[4]) * p->y + double(m[8]) * p->z + m[12];
    double y = double(m[1]) * p->x + double(m[5]) * p->y + double(m[9]) * p->z + m[13];
    double z = double(m[2]) * p->x + double(m[6]) * p->y + double(m[10]) * p->z + m[14];
    out->Set(float(x / w), float(y / w), float(z / w));
}

void CMathLibrary::TransformVector4(float* out, const float* m, const float* v)
{
    float r[4];
    for (int row = 0; row < 4; ++row) {
        double s = 0.0;
        for (int c = 0; c < 4; ++c)
            s += double(m[4 * c + row]) * v[c];
        r[row] = float(s);
    }
    std::memcpy(out, r, sizeof r);
}

void CMathLibrary::ScaleMatrix(float* out, const float* m, float s)
{
    for (int i = 0; i < 16; ++i)
        out[i] = m[i] * s;
}

bool CMathLibrary::Invert(float* out, const float* m)
{
    // Rows of [m | I]; row r of m is elements r, 4 + r, 8 + r, 12 + r.
    double a[4][8];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            a[r][c] = m[4 * c + r];
            a[r][4 + c] = (r == c) ? 1.0 : 0.0;
        }
    }
    // Gauss-Jordan with partial pivoting: the largest remaining entry in each column becomes the
    // pivot, and an exactly zero pivot returns false before out is written.
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 4; ++r) {
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                pivot = r;
        }
        if (a[pivot][col] == 0.0)
            return false;
        if (pivot != col) {
            for (int c = 0; c < 8; ++c)
                std::swap(a[pivot][c], a[col][c]);
        }
        for (int r = col + 1; r < 4; ++r) {
            double f = a[r][col] / a[col][col];
            if (f != 0.0) {
                for (int c = col; c < 8; ++c)
                    a[r][c] -= f * a[col][c];
            }
        }
    }
    // The backward pass clears the entries above each pivot and divides its row by it, leaving the
    // inverse in the right half.
    for (int col = 3; col >= 0; --col) {
        for (int r = col - 1; r >= 0; --r) {
            double f = a[r][col] / a[col][col];
            if (f != 0.0) {
                for (int c = col; c < 8; ++c)
                    a[r][c] -= f * a[col][c];
            }
        }
        double pivot = a[col][col];
        for (int c = 0; c < 8; ++c)
            a[col][c] /= pivot;
    }
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            out[4 * c + r] = float(a[r][4 + c]);
    }
    return true;
}

void CMathLibrary::Negate(float* out, const float* m)
{
    for (int i = 0; i < 16; ++i)
        out[i] = -m[i];
}

void CMathLibrary::Transpose(float* out, const float* m)
{
    float r[16];
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row)
            r[4 * row + c] = m[4 * c + row];
    }
    copy16(out, r);
}

void CMathLibrary::Abs(float* out, const float* m)
{
    for (int i = 0; i < 16; ++i)
        out[i] = std::fabs(m[i]);
}

float CMathLibrary::Determinant(const float* m)
{
    // Expansion along the first row; e(r, c) is row r of column c.
    auto e = [m](int r, int c) { return double(m[4 * c + r]); };
    double det = 0.0;
    // Each term is the row-0 entry of column c times the minor of rows 1 to 3 without column c,
    // with alternating sign.
    for (int c = 0; c < 4; ++c) {
        int k[3], n = 0;
        for (int j = 0; j < 4; ++j) {
            if (j != c)
                k[n++] = j;
        }
        double minor = det3(e(1, k[0]), e(2, k[0]), e(3, k[0]), e(1, k[1]), e(2, k[1]), e(3, k[1]), e(1, k[2]),
                            e(2, k[2]), e(3, k[2]));
        det += ((c % 2 == 0) ? 1.0 : -1.0) * e(0, c) * minor;
    }
    return float(det);
}

void CMathLibrary::SetScaling(float* m, const Point* s)
{
    // Zeroes all 16 elements first, so the result is a pure scaling.
    SetZero(m);
    m[0] = s->x;
    m[5] = s->y;
    m[10] = s->z;
    m[15] = 1.0f;
}

void CMathLibrary::SetTranslation(float* m, const Point* t)
{
    set_identity(m);
    m[12] = t->x;
    m[13] = t->y;
    m[14] = t->z;
}

void CMathLibrary::SetEulerRotation(float* m, const Point* angles)
{
    EulerToMatrix(m, angles);
}

void CMathLibrary::SetAxisRotation(float* m, const Point* axis, float angle)
{
    float q[4];
    QuatFromAxisAngle(q, axis, angle);
    QuatToMatrix(m, q);
}

void CMathLibrary::SetPlanarProjection(float* m, const Point* p, float x, const Point* n)
{
    // The 3x3 part becomes I - n p^T / (p·n) and the translation -x n / (p·n). As an affine map a
    // point q goes to q - n (p·q + x) / (p·n), whose dot with p is -x: a projection along n onto
    // that plane. When p·n is 0, m is left unchanged.
    double b = dot3(p, n);
    if (b == 0.0)
        return;
    Point a(float(-n->x / b), float(-n->y / b), float(-n->z / b));
    SetOuterProduct(m, &a, p);
    m[0] += 1.0f;
    m[5] += 1.0f;
    m[10] += 1.0f;
    m[12] = float(-x * n->x / b);
    m[13] = float(-x * n->y / b);
    m[14] = float(-x * n->z / b);
    m[15] = 1.0f;
}

float CMathLibrary::Determinant3(const float* m)
{
    return float(det3(m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]));
}

void CMathLibrary::MultiplyAffine(float* out, const float* a, const float* b)
{
    float r[16];
    for (int c = 0; c < 3; ++c) {
        for (int row = 0; row < 3; ++row) {
            // Both inputs are treated as affine: their bottom rows are ignored and the result's
            // bottom row is forced to 0, 0, 0, 1, computing a * b.
            r[4 * c + row] =
                float(double(a[row]) * b[4 * c] + double(a[4 + row]) * b[4 * c + 1] + double(a[8 + row]) * b[4 * c + 2]);
        }
        r[4 * c + 3] = 0.0f;
    }
    for (int row = 0; row < 3; ++row) {
        // The translation column is a's 3x3 part times b's translation, plus a's translation.
        r[12 + row] = float(double(a[row]) * b[12] + double(a[4 + row]) * b[13] + double(a[8 + row]) * b[14] +
                            a[12 + row]);
    }
    r[15] = 1.0f;
    copy16(out, r);
}

void CMathLibrary::TransformPointAffine(Point* out, const float* m, const Point* p)
{
    double x = double(m[0]) * p->x + double(m[4]) * p->y + double(m[8]) * p->z + m[12];
    double y = double(m[1]) * p->x + double(m[5]) * p->y + double(m[9]) * p->z + m[13];
    double z = double(m[2]) * p->x + double(m[6]) * p->y + double(m[10]) * p->z + m[14];
    out->Set(float(x), float(y), float(z));
}

void CMathLibrary::SetOuterProduct(float* m, const Point* a, const Point* b)
{
    const float av[3] = {a->x, a->y, a->z};
    const float bv[3] = {b->x, b->y, b->z};
    // Only the 3x3 block and elements 3 and 7 are written; the other elements keep their values.
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r)
            m[4 * c + r] = av[r] * bv[c];
    }
    m[3] = 0.0f;
    m[7] = 0.0f;
}

void CMathLibrary::Transpose3(float* out, const float* m)
{
    // Staged through t so that out may be m; only the 3x3 block of out changes.
    float t[9];
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r)
            t[3 * r + c] = m[4 * c + r];
    }
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r)
            out[4 * c + r] = t[3 * c + r];
    }
}

void CMathLibrary::PreRotateAxis(float* out, const float* m, const Point* axis, float angle)
{
    float r[16];
    // out = R * m, so m is applied first and then the rotation; PostRotateAxis uses m * R,
    // rotating before m.
    SetAxisRotation(r, axis, angle);
    MultiplyAffine(out, r, m);
}

void CMathLibrary::PostRotateAxis(float* out, const float* m, const Point* axis, float angle)
{
    float r[16];
    SetAxisRotation(r, axis, angle);
    MultiplyAffine(out, m, r);
}

namespace {

// Rows i and j of every column become (c*ri - s*rj, s*ri + c*rj).
void rotate_rows(float* m, int i, int j, float angle)
{
    // Updating rows i and j multiplies by a plane rotation from the left, which is how each
    // PreRotate works; rotate_columns multiplies from the right for PostRotate.
    float c = std::cos(angle), s = std::sin(angle);
    for (int col = 0; col < 4; ++col) {
        float a = m[4 * col + i], b = m[4 * col + j];
        m[4 * col + i] = c * a - s * b;
        m[4 * col + j] = s * a + c * b;
    }
}

// Columns i and j become (c*ci + s*cj, -s*ci + c*cj) in all four rows.
void rotate_columns(float* m, int i, int j, float angle)
{
    float c = std::cos(angle), s = std::sin(angle);
    for (int row = 0; row < 4; ++row) {
        float a = m[4 * i + row], b = m[4 * j + row];
        m[4 * i + row] = c * a + s * b;
        m[4 * j + row] = -s * a + c * b;
    }
}

} // namespace

void CMathLibrary::PreRotateX(float* m, float angle)
{
    rotate_rows(m, 1, 2, angle);
}

void CMathLibrary::PostRotateX(float* m, float angle)
{
    rotate_columns(m, 1, 2, angle);
}

void CMathLibrary::PreRotateY(float* m, float angle)
{
    // Ry = (c, 0, s), (0, 1, 0), (-s, 0, c): the (z, x) pair turns like (x, y) under Rz.
    rotate_rows(m, 2, 0, angle);
}

void CMathLibrary::PostRotateY(float* m, float angle)
{
    rotate_columns(m, 2, 0, angle);
}

void CMathLibrary::PreRotateZ(float* m, float angle)
{
    rotate_rows(m, 0, 1, angle);
}

void CMathLibrary::PostRotateZ(float* m, float angle)
{
    rotate_columns(m, 0, 1, angle);
}

void CMathLibrary::PreTranslate(float* m, const Point* t)
{
    // Adding t to the translation column gives T(t) * m when m's bottom row is 0, 0, 0, 1.
    m[12] += t->x;
    m[13] += t->y;
    m[14] += t->z;
}

float* CMathLibrary::PostTranslate(float* m, const Point* t)
{
    // m * T(t): the translation grows by m's 3x3 part times t.
    double x = double(m[0]) * t->x + double(m[4]) * t->y + double(m[8]) * t->z;
    double y = double(m[1]) * t->x + double(m[5]) * t->y + double(m[9]) * t->z;
    double z = double(m[2]) * t->x + double(m[6]) * t->y + double(m[10]) * t->z;
    m[12] = float(m[12] + x);
    m[13] = float(m[13] + y);
    m[14] = float(m[14] + z);
    return m;
}

void CMathLibrary::PreScale(float* m, const Point* s)
{
    // Scaling rows 0 to 2 across all four columns, translation included, gives S * m; PostScale
    // scales the 3x3 columns for m * S.
    for (int c = 0; c < 4; ++c) {
        m[4 * c] *= s->x;
        m[4 * c + 1] *= s->y;
        m[4 * c + 2] *= s->z;
    }
}

void CMathLibrary::PostScale(float* m, const Point* s)
{
    const float f[3] = {s->x, s->y, s->z};
    for (int c = 0; c < 3; ++c) {
        for (int r = 0; r < 3; ++r)
            m[4 * c + r] *= f[c];
    }
}

bool CMathLibrary::Invert3(float* out, const float* m)
{
    // The determinant is computed in float and tested against 0.00001, and a failure leaves out
    // untouched. Every input element is read before any output is written, so out may be m.
    float det = Determinant3(m);
    if (std::fabs(det) < 0.00001f)
        return false;
    double a = m[0], b = m[4], c = m[8];
    double d = m[1], e = m[5], f = m[9];
    double g = m[2], h = m[6], i = m[10];
    double inv = 1.0 / det;
    // Rows of the inverse: adjugate (transposed cofactors) divided by the determinant.
    double r[3][3] = {
        {(e * i - f * h) * inv, (c * h - b * i) * inv, (b * f - c * e) * inv},
        {(f * g - d * i) * inv, (a * i - c * g) * inv, (c * d - a * f) * inv},
        {(d * h - e * g) * inv, (b * g - a * h) * inv, (a * e - b * d) * inv},
    };
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col)
            out[4 * col + row] = float(r[row][col]);
    }
    return true;
}

bool CMathLibrary::InvertAffine(float* out, const float* m)
{
    // t is taken before Invert3 writes out; the new translation is -inverse(3x3) * t.
    Point t(m[12], m[13], m[14]);
    if (!Invert3(out, m))
        return false;
    double x = double(out[0]) * t.x + double(out[4]) * t.y + double(out[8]) * t.z;
    double y = double(out[1]) * t.x + double(out[5]) * t.y + double(out[9]) * t.z;
    double z = double(out[2]) * t.x + double(out[6]) * t.y + double(out[10]) * t.z;
    out[12] = float(-x);
    out[13] = float(-y);
    out[14] = float(-z);
    return true;
}

bool CMathLibrary::InvertScalingInPlace(float* m)
{
    // Only the diagonal is inverted, so m must be a pure scaling.
    if (m[0] == 0.0f || m[5] == 0.0f || m[10] == 0.0f)
        return false;
    m[0] = 1.0f / m[0];
    m[5] = 1.0f / m[5];
    m[10] = 1.0f / m[10];
    return true;
}

bool CMathLibrary::InvertScaling(float* out, const float* m)
{
    if (m[0] == 0.0f || m[5] == 0.0f || m[10] == 0.0f)
        return false;
    float x = 1.0f / m[0], y = 1.0f / m[5], z = 1.0f / m[10];
    SetZero(out);
    out[0] = x;
    out[5] = y;
    out[10] = z;
    out[15] = 1.0f;
    return true;
}

bool CMathLibrary::InvertTranslationInPlace(float* m)
{
    m[12] = -m[12];
    m[13] = -m[13];
    m[14] = -m[14];
    return true;
}

bool CMathLibrary::InvertTranslation(float* out, const float* m)
{
    // Read before set_identity so that out may be m.
    float x = -m[12], y = -m[13], z = -m[14];
    set_identity(out);
    out[12] = x;
    out[13] = y;
    out[14] = z;
    return true;
}

bool CMathLibrary::InvertRotation(float* out, const float* m)
{
    // The transpose is the inverse only for an orthonormal 3x3 part; the translation in out is
    // left as it was.
    Transpose3(out, m);
    return true;
}

void CMathLibrary::QuatAdd(float* out, const float* a, const float* b)
{
    for (int i = 0; i < 4; ++i)
        out[i] = a[i] + b[i];
}

void CMathLibrary::QuatSubtract(float* out, const float* a, const float* b)
{
    for (int i = 0; i < 4; ++i)
        out[i] = a[i] - b[i];
}

void CMathLibrary::QuatMultiply(float* out, const float* a, const float* b)
{
    // Hamilton product a * b with w first, computed into locals so that out may be a or b.
    float w = a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3];
    float x = a[0] * b[1] + a[1] * b[0] + a[2] * b[3] - a[3] * b[2];
    float y = a[0] * b[2] - a[1] * b[3] + a[2] * b[0] + a[3] * b[1];
    float z = a[0] * b[3] + a[1] * b[2] - a[2] * b[1] + a[3] * b[0];
    out[0] = w;
    out[1] = x;
    out[2] = y;
    out[3] = z;
}

void CMathLibrary::QuatMultiplyConjugate(float* out, const float* a, const float* b)
{
    float c[4];
    QuatConjugate(c, b);
    QuatMultiply(out, a, c);
}

void CMathLibrary::QuatConjugate(float* out, const float* q)
{
    out[0] = q[0];
    out[1] = -q[1];
    out[2] = -q[2];
    out[3] = -q[3];
}

void CMathLibrary::QuatInverse(float* out, const float* q)
{
    float n = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    // A zero quaternion has no inverse and yields all zeros.
    if (n == 0.0f) {
        for (int i = 0; i < 4; ++i)
            out[i] = 0.0f;
        return;
    }
    QuatConjugate(out, q);
    for (int i = 0; i < 4; ++i)
        out[i] /= n;
}

void CMathLibrary::QuatInverseUnit(float* out, const float* q)
{
    QuatConjugate(out, q);
}

Point* CMathLibrary::QuatRotate(Point* out, const float* q, const Point* v)
{
    // Rotates v by q as (w² - u·u) v + 2w (u × v) + 2 (u·v) u, which equals q v q* for a unit q.
    Point u(q[1], q[2], q[3]);
    float w = q[0];
    Point c;
    Cross(&c, &u, v);
    float a = w * w - float(dot3(&u, &u));
    float b = 2.0f * w;
    float d = 2.0f * float(dot3(&u, v));
    out->Set(a * v->x + b * c.x + d * u.x, a * v->y + b * c.y + d * u.y, a * v->z + b * c.z + d * u.z);
    return out;
}

void CMathLibrary::QuatDot(float* out, const float* a, const float* b)
{
    *out = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
}

void CMathLibrary::QuatFromUnitAxisAngle(float* out, const Point* axis, float angle)
{
    // Assumes a unit axis; QuatFromAxisAngle divides by the length instead.
    float s = std::sin(angle * 0.5f);
    out[0] = std::cos(angle * 0.5f);
    out[1] = s * axis->x;
    out[2] = s * axis->y;
    out[3] = s * axis->z;
}

void CMathLibrary::QuatFromAxisAngle(float* out, const Point* axis, float angle)
{
    double len = std::sqrt(dot3(axis, axis));
    // Axes shorter than 0.0001 give the identity quaternion whatever the angle.
    if (len < 0.0001) {
        out[0] = 1.0f;
        out[1] = out[2] = out[3] = 0.0f;
        return;
    }
    double s = std::sin(angle * 0.5) / len;
    out[0] = float(std::cos(angle * 0.5));
    out[1] = float(s * axis->x);
    out[2] = float(s * axis->y);
    out[3] = float(s * axis->z);
}

void CMathLibrary::QuatToAxisAngle(Point* axis, float* angle, const float* q)
{
    // w is clamped so acos stays defined, giving an angle from 0 to 2π; a zero vector part gets
    // the x axis.
    float w = q[0] > 1.0f ? 1.0f : (q[0] < -1.0f ? -1.0f : q[0]);
    *angle = 2.0f * std::acos(w);
    double len = std::sqrt(double(q[1]) * q[1] + double(q[2]) * q[2] + double(q[3]) * q[3]);
    if (len == 0.0)
        axis->Set(1.0f, 0.0f, 0.0f);
    else
        axis->Set(float(q[1] / len), float(q[2] / len), float(q[3] / len));
}

void CMathLibrary::QuatToMatrix(float* m, const float* q)
{
    float w = q[0], x = q[1], y = q[2], z = q[3];
    // The diagonal uses 2(w² + x²) - 1, which equals 1 - 2(y² + z²) only for a unit quaternion;
    // all 16 elements are written.
    m[0] = 2.0f * (w * w + x * x) - 1.0f;
    m[1] = 2.0f * (w * z + x * y);
    m[2] = 2.0f * (x * z - w * y);
    m[4] = 2.0f * (x * y - w * z);
    m[5] = 2.0f * (w * w + y * y) - 1.0f;
    m[6] = 2.0f * (w * x + y * z);
    m[8] = 2.0f * (w * y + x * z);
    m[9] = 2.0f * (y * z - w * x);
    m[10] = 2.0f * (w * w + z * z) - 1.0f;
    m[3] = m[7] = m[11] = m[12] = m[13] = m[14] = 0.0f;
    m[15] = 1.0f;
}

void CMathLibrary::MatrixToQuat(float* q, const float* m)
{
    float t = m[0] + m[5] + m[10];
    float w, x, y, z;
    // Takes the square root of the trace when it is positive, otherwise of the largest diagonal
    // element. The identity gives t = 3, s = 2, w = 1 and x = y = z = 0.
    if (t > 0.0f) {
        float s = std::sqrt(t + 1.0f);
        w = s * 0.5f;
        float f = 0.5f / s;
        x = (m[6] - m[9]) * f;
        y = (m[8] - m[2]) * f;
        z = (m[1] - m[4]) * f;
    } else if (m[0] >= m[5] && m[0] >= m[10]) {
        float s = std::sqrt(m[0] - m[5] - m[10] + 1.0f);
        x = s * 0.5f;
        float f = 0.5f / s;
        y = (m[1] + m[4]) * f;
        z = (m[2] + m[8]) * f;
        w = (m[6] - m[9]) * f;
    } else if (m[5] >= m[10]) {
        float s = std::sqrt(m[5] - m[10] - m[0] + 1.0f);
        y = s * 0.5f;
        float f = 0.5f / s;
        x = (m[1] + m[4]) * f;
        z = (m[6] + m[9]) * f;
        w = (m[8] - m[2]) * f;
    } else {
        float s = std::sqrt(m[10] - m[0] - m[5] + 1.0f);
        z = s * 0.5f;
        float f = 0.5f / s;
        x = (m[2] + m[8]) * f;
        y = (m[6] + m[9]) * f;
        w = (m[1] - m[4]) * f;
    }
    q[0] = w;
    q[1] = x;
    q[2] = y;
    q[3] = z;
}

void CMathLibrary::QuatFromEuler(float* q, const Point* angles)
{
    double ca = std::cos(angles->x * 0.5), sa = std::sin(angles->x * 0.5);
    double cb = std::cos(angles->y * 0.5), sb = std::sin(angles->y * 0.5);
    double cc = std::cos(angles->z * 0.5), sc = std::sin(angles->z * 0.5);
    // The half-angle products equal qz * qy * qx, the same order EulerToMatrix uses.
    q[0] = float(ca * cb * cc + sa * sb * sc);
    q[1] = float(sa * cb * cc - ca * sb * sc);
    q[2] = float(ca * sb * cc + sa * cb * sc);
    q[3] = float(ca * cb * sc - sa * sb * cc);
}

void CMathLibrary::EulerToMatrix(float* m, const Point* angles)
{
    double ca = std::cos(angles->x), sa = std::sin(angles->x);
    double cb = std::cos(angles->y), sb = std::sin(angles->y);
    double cc = std::cos(angles->z), sc = std::sin(angles->z);
    set_identity(m);
    // The matrix is Rz(angles.z) * Ry(angles.y) * Rx(angles.x), so x turns first: column 0 is (cos
    // y cos z, cos y sin z, -sin y).
    m[0] = float(cb * cc);
    m[1] = float(cb * sc);
    m[2] = float(-sb);
    m[4] = float(sa * sb * cc - ca * sc);
    m[5] = float(sa * sb * sc + ca * cc);
    m[6] = float(sa * cb);
    m[8] = float(ca * sb * cc + sa * sc);
    m[9] = float(ca * sb * sc - sa * cc);
    m[10] = float(ca * cb);
}

void CMathLibrary::QuatSlerp(float* out, const float* a, const float* b, float t)
{
    float d;
    QuatDot(&d, a, b);
    float sign = 1.0f;
    // A negative dot flips b so the shorter arc is taken.
    if (d < 0.0f) {
        d = -d;
        sign = -1.0f;
    }
    // Rounding can push the dot of two unit quaternions just past 1.
    double theta = std::acos(d > 1.0f ? 1.0 : double(d));
    // The weights are not divided by sin(theta), so the result points along the slerp but is not
    // unit length.
    float p = float(std::sin((1.0 - t) * theta));
    float r = float(std::sin(t * theta)) * sign;
    for (int i = 0; i < 4; ++i)
        out[i] = p * a[i] + r * b[i];
}

void CMathLibrary::QuatLerp(float* out, const float* a, const float* b, float t)
{
    float d;
    QuatDot(&d, a, b);
    // Same sign flip as QuatSlerp; the blend is not normalized.
    float r = d >= 0.0f ? t : -t;
    for (int i = 0; i < 4; ++i)
        out[i] = (1.0f - t) * a[i] + r * b[i];
}

float CMathLibrary::InvSqrtIterated(float x, int n)
{
    const unsigned char* table = math_rsqrt_table();
    std::uint32_t a = std::bit_cast<std::uint32_t>(x);
    // The starting guess combines a value computed from the input's exponent field with a table
    // byte selected by seven bits of the input.
    std::uint32_t bits = ((0x5f000000u - (((a >> 23) & 0xffu) << 22)) & 0xff800000u) |
                         (std::uint32_t(table[(a >> 17) & 0x7fu]) << 15);
    float y = std::bit_cast<float>(bits);
    // Each pass is a Newton step y(3 - x y²) / 2 toward 1/sqrt(x); at x = 4, starting from y =
    // 0.4, one step gives 0.472, approaching 0.5.
    for (int i = 0; i < n; ++i)
        y = y * (3.0f - x * y * y) * 0.5f;
    return y;
}

float CMathLibrary::InvSqrt(float x)
{
    return InvSqrtIterated(x, 1);
}

float CMathLibrary::SqrtIterated(float x, int n)
{
    // Square roots come from the reciprocal of the inverse square root, with the same number of
    // refinement steps.
    return 1.0f / InvSqrtIterated(x, n);
}

float CMathLibrary::Sqrt(float x)
{
    return 1.0f / InvSqrt(x);
}
