#pragma once

#include "math/Point.h"

// The kernel's 4x4 matrix value: 16 floats in the column order of Matrix4, every operation done
// through the current math library object (CMathLibrary). The sweep builders keep their frames as
// FrameMatrix values.
class FrameMatrix {
public:
    FrameMatrix(); // identity
    FrameMatrix(const FrameMatrix& other);
    FrameMatrix& operator=(const FrameMatrix& other);

    void Copy(const FrameMatrix& other);
    FrameMatrix& SetIdentity();
    // T(t).
    FrameMatrix& Translation(const Point& t);
    // T(centre) * S(scale) * T(-centre), scale per axis.
    FrameMatrix& ScaleAbout(const Point& scale, const Point& centre);
    // Rotation about axis by angle; the identity for an axis shorter than 0.0001.
    FrameMatrix& AxisRotation(const Point& axis, float angle);
    // The rotation taking direction a to direction b: about a x b by the angle between them. The
    // identity when |a x b| < 0.0001, which includes opposite directions.
    FrameMatrix& RotationBetween(const Point& a, const Point& b);
    // this = other * this (affine product).
    FrameMatrix& PreMultiply(const FrameMatrix& other);

    // With the division by w; a point whose w is 0 comes back unchanged.
    Point TransformPoint(const Point& p) const;
    // 3x3 part times p plus the translation.
    Point TransformPointAffine(const Point& p) const;

    const float* Elements() const { return m_elements; }
    float* Elements() { return m_elements; }

private:
    float m_elements[16];
};
