#pragma once

#include <memory>

#include "math/Point.h"

// The process-wide matrix and quaternion service of the curve and surface kernel.
//
// Matrices are 16 floats in the column order of Matrix4 (element 4*c + r holds row r of column c,
// translation in 12..14, bottom row in 3, 7, 11, 15) acting on column vectors: A*B applies B first.
// The "3x3 part" is elements 0-2, 4-6 and 8-10. Quaternions are 4 floats w, x, y, z. Angles are
// radians; Euler angles are a Point of angles about x, y and z. Results are single precision.
//
// The object is stateless and exactly one is current at a time (Instance/Get). The operations are
// virtual so that another implementation could be installed; the system installs only this one.
class CMathLibrary {
public:
    CMathLibrary();
    CMathLibrary(const CMathLibrary&) = delete;
    CMathLibrary& operator=(const CMathLibrary&) = delete;

    // The current object; creates and installs one when there is none.
    static CMathLibrary* Instance();
    // The current object, without creating one.
    static CMathLibrary* Get();
    // Takes ownership of object and makes it current: OnInstall on the new object, then Release on
    // the previous one. Installing the object that is already current (or null) does nothing.
    static void Install(CMathLibrary* object);

    // Matrix operations. Outputs may alias inputs unless said otherwise.
    virtual std::unique_ptr<float[]> CloneMatrix(const float* m);
    virtual void CopyMatrix(float* dst, const float* src);
    virtual void Cross(Point* out, const Point* a, const Point* b);
    virtual void SetIdentity(float* m);
    virtual void SetZero(float* m);
    virtual void Add(float* out, const float* a, const float* b);
    virtual void Subtract(float* out, const float* a, const float* b);
    virtual void Multiply(float* out, const float* a, const float* b);
    // Full projective transform; out untouched when w is 0.
    virtual void TransformPoint(Point* out, const float* m, const Point* p);
    virtual void TransformVector4(float* out, const float* m, const float* v);
    virtual void ScaleMatrix(float* out, const float* m, float s);
    // Gauss-Jordan with partial pivoting; false (out untouched) when a pivot is exactly 0.
    virtual bool Invert(float* out, const float* m);
    virtual void Negate(float* out, const float* m);
    virtual void Transpose(float* out, const float* m);
    virtual void Abs(float* out, const float* m);
    virtual float Determinant(const float* m);
    virtual void SetScaling(float* m, const Point* s);
    virtual void SetTranslation(float* m, const Point* t);
    virtual void SetEulerRotation(float* m, const Point* angles);
    virtual void SetAxisRotation(float* m, const Point* axis, float angle);
    // Projection along direction n onto the plane p.X + x = 0; nothing written when p.n is 0.
    virtual void SetPlanarProjection(float* m, const Point* p, float x, const Point* n);
    virtual float Determinant3(const float* m);
    virtual void MultiplyAffine(float* out, const float* a, const float* b);
    virtual void TransformPointAffine(Point* out, const float* m, const Point* p);
    virtual void SetOuterProduct(float* m, const Point* a, const Point* b);
    virtual void Transpose3(float* out, const float* m);
    virtual void PreRotateAxis(float* out, const float* m, const Point* axis, float angle);
    virtual void PostRotateAxis(float* out, const float* m, const Point* axis, float angle);
    virtual void PreRotateX(float* m, float angle);
    virtual void PostRotateX(float* m, float angle);
    virtual void PreRotateY(float* m, float angle);
    virtual void PostRotateY(float* m, float angle);
    virtual void PreRotateZ(float* m, float angle);
    virtual void PostRotateZ(float* m, float angle);
    virtual void PreTranslate(float* m, const Point* t);
    virtual float* PostTranslate(float* m, const Point* t);
    virtual void PreScale(float* m, const Point* s);
    virtual void PostScale(float* m, const Point* s);
    // False, out untouched, when |Determinant3| < 0.00001.
    virtual bool Invert3(float* out, const float* m);
    virtual bool InvertAffine(float* out, const float* m);
    virtual bool InvertScalingInPlace(float* m);
    virtual bool InvertScaling(float* out, const float* m);
    virtual bool InvertTranslationInPlace(float* m);
    virtual bool InvertTranslation(float* out, const float* m);
    virtual bool InvertRotation(float* out, const float* m);

    // Quaternion operations (w, x, y, z).
    virtual void QuatAdd(float* out, const float* a, const float* b);
    virtual void QuatSubtract(float* out, const float* a, const float* b);
    virtual void QuatMultiply(float* out, const float* a, const float* b);
    virtual void QuatMultiplyConjugate(float* out, const float* a, const float* b);
    virtual void QuatConjugate(float* out, const float* q);
    virtual void QuatInverse(float* out, const float* q);
    virtual void QuatInverseUnit(float* out, const float* q);
    virtual Point* QuatRotate(Point* out, const float* q, const Point* v);
    virtual void QuatDot(float* out, const float* a, const float* b);
    virtual void QuatFromUnitAxisAngle(float* out, const Point* axis, float angle);
    // The identity quaternion for an axis shorter than 0.0001.
    virtual void QuatFromAxisAngle(float* out, const Point* axis, float angle);
    // A zero vector part gives the axis (1, 0, 0).
    virtual void QuatToAxisAngle(Point* axis, float* angle, const float* q);
    virtual void QuatToMatrix(float* m, const float* q);
    virtual void MatrixToQuat(float* q, const float* m);
    virtual void QuatFromEuler(float* q, const Point* angles);
    virtual void EulerToMatrix(float* m, const Point* angles);
    // Not normalised: the weights are not divided by sin(theta).
    virtual void QuatSlerp(float* out, const float* a, const float* b, float t);
    virtual void QuatLerp(float* out, const float* a, const float* b, float t);

    // Table-based reciprocal square root with n Newton steps (0: the table estimate).
    virtual float InvSqrtIterated(float x, int n);
    virtual float InvSqrt(float x);
    virtual float SqrtIterated(float x, int n);
    virtual float Sqrt(float x);

    virtual void OnInstall();
    // Deletes the object.
    virtual void Release();

    virtual ~CMathLibrary();
};

// The 128-entry table behind InvSqrt; built once, at start-up or on first use.
void math_build_rsqrt_table();
const unsigned char* math_rsqrt_table();
