#pragma once

#include "math/Point.h"

// A 4x4 transform in OpenGL column order: element 4*c + r holds row r of column c; the
// translation lies in elements 12, 13 and 14. A plain record: whoever declares one fills it.
struct Matrix4 {
    float m[16];

    float& operator[](int i) { return m[i]; }
    float operator[](int i) const { return m[i]; }

    static Matrix4 Identity();
    void SetIdentity();

    // Each post-multiplies: this = this * R, so the rotation acts before what the matrix held.
    // RotateX turns by -a about x (its sine terms are reversed); RotateY and RotateZ by +a.
    void RotateX(float a);
    void RotateY(float a);
    void RotateZ(float a);
    void Translate(const Point& p);
    void Multiply(const Matrix4& other);

    // Full projective transform: divides by w = row 3 . (p, 1).
    void TransformPoint(const Point& p, Point& out) const;
    // Upper 3x3 block only.
    void TransformVector(const Point& p, Point& out) const;
};

// The packed single-precision form of TransformPoint (same result to rounding).
void matrix_transform_point_sse(const Matrix4& mat, const Point& p, Point& out);
// The scalar form, whatever the processor.
void matrix_transform_point_scalar(const Matrix4& mat, const Point& p, Point& out);
