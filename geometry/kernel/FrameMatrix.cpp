/*
 * Wraps a 16-float column-major matrix as a value type, and every operation is forwarded to the
 * installed CMathLibrary. lib() looks the library up on each call, so an object installed later is
 * also used by matrices that already exist.
 */
#include "geometry/kernel/FrameMatrix.h"

#include <cmath>

#include "geometry/kernel/MathLibrary.h"

namespace {

CMathLibrary* lib()
{
    return CMathLibrary::Instance();
}

} // namespace

FrameMatrix::FrameMatrix()
{
    SetIdentity();
}

FrameMatrix::FrameMatrix(const FrameMatrix& other)
{
    lib()->CopyMatrix(m_elements, other.m_elements);
}

FrameMatrix& FrameMatrix::operator=(const FrameMatrix& other)
{
    Copy(other);
    return *this;
}

void FrameMatrix::Copy(const FrameMatrix& other)
{
    lib()->CopyMatrix(m_elements, other.m_elements);
}

FrameMatrix& FrameMatrix::SetIdentity()
{
    lib()->SetIdentity(m_elements);
    return *this;
}

FrameMatrix& FrameMatrix::Translation(const Point& t)
{
    lib()->SetTranslation(m_elements, &t);
    return *this;
}

FrameMatrix& FrameMatrix::ScaleAbout(const Point& scale, const Point& centre)
{
    // SetTranslation(-centre), then PreScale (S times the matrix) and PreTranslate (adding
    // centre), give T(centre) S T(-centre): scaling by 2 about (1, 0, 0) takes (2, 0, 0) to (3, 0,
    // 0).
    Point back(-centre.x, -centre.y, -centre.z);
    lib()->SetTranslation(m_elements, &back);
    lib()->PreScale(m_elements, &scale);
    lib()->PreTranslate(m_elements, &centre);
    return *this;
}

FrameMatrix& FrameMatrix::AxisRotation(const Point& axis, float angle)
{
    float q[4];
    lib()->QuatFromAxisAngle(q, &axis, angle);
    lib()->QuatToMatrix(m_elements, q);
    return *this;
}

FrameMatrix& FrameMatrix::RotationBetween(const Point& a, const Point& b)
{
    SetIdentity();
    Point axis;
    lib()->Cross(&axis, &a, &b);
    double lengths = std::sqrt(double(a.Dot(a))) * std::sqrt(double(b.Dot(b)));
    // Zero-length inputs count as aligned. The cosine is clamped because rounding can push it past
    // ±1, where acos fails.
    double c = lengths > 0.0 ? (double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z) / lengths : 1.0;
    c = c > 1.0 ? 1.0 : (c < -1.0 ? -1.0 : c);
    return AxisRotation(axis, float(std::acos(c)));
}

FrameMatrix& FrameMatrix::PreMultiply(const FrameMatrix& other)
{
    float copy[16];
    lib()->CopyMatrix(copy, m_elements);
    lib()->MultiplyAffine(m_elements, other.m_elements, copy);
    return *this;
}

Point FrameMatrix::TransformPoint(const Point& p) const
{
    // Starting from p is what returns p unchanged when w is 0.
    Point out = p;
    lib()->TransformPoint(&out, m_elements, &p);
    return out;
}

Point FrameMatrix::TransformPointAffine(const Point& p) const
{
    Point out;
    lib()->TransformPointAffine(&out, m_elements, &p);
    return out;
}
