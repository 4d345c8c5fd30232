/*
 * Tests the current CMathLibrary object and FrameMatrix: how the object is installed and replaced,
 * fast square roots, 4x4 matrices held as 16 floats, inversion, projection, axis rotations,
 * quaternions and slerp. The lib() helper fetches whatever object is installed, so every test
 * after the first runs against the replacement that the first test installs. Many checks take a
 * round trip, such as a matrix times its inverse or a rotation and then its inverse, and compare
 * the result with the identity or the starting point within a tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/kernel/FrameMatrix.h"
#include "geometry/kernel/MathLibrary.h"

namespace {

constexpr float kPi = 3.14159265358979f;

void ExpectPoint(const Point& p, float x, float y, float z, float tol = 1e-5f)
{
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
    EXPECT_NEAR(p.z, z, tol);
}

// Reads four consecutive floats in w, x, y, z order; it is also used on matrix rows (m + 4, m + 8)
// to compare four elements at once.
void ExpectQuat(const float* q, float w, float x, float y, float z, float tol = 1e-6f)
{
    EXPECT_NEAR(q[0], w, tol);
    EXPECT_NEAR(q[1], x, tol);
    EXPECT_NEAR(q[2], y, tol);
    EXPECT_NEAR(q[3], z, tol);
}

CMathLibrary& lib()
{
    return *CMathLibrary::Instance();
}

} // namespace

TEST(MathLibrary, CurrentObjectExistsFromStartAndReinstallIsHarmless)
{
    CMathLibrary* current = CMathLibrary::Get();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(CMathLibrary::Instance(), current);
    CMathLibrary::Install(current); // the same object again: nothing is released
    EXPECT_EQ(CMathLibrary::Get(), current);
    EXPECT_FLOAT_EQ(current->Sqrt(4.0f), lib().Sqrt(4.0f));

    // Allocated with new and handed to Install, which keeps it as the current object; the test
    // never deletes it.
    CMathLibrary* replacement = new CMathLibrary();
    CMathLibrary::Install(replacement); // the previous object is released
    EXPECT_EQ(CMathLibrary::Get(), replacement);
}

TEST(MathLibrary, ReciprocalSquareRootTable)
{
    // Pins single entries of the table, so any change in how the table is built fails here.
    const unsigned char* t = math_rsqrt_table();
    EXPECT_EQ(t[0], 106);
    EXPECT_EQ(t[1], 103);
    EXPECT_EQ(t[2], 100);
    EXPECT_EQ(t[3], 98);
    EXPECT_EQ(t[63], 1);
    EXPECT_EQ(t[64], 255);
    EXPECT_EQ(t[127], 107);
}

TEST(MathLibrary, FastReciprocalSquareRoot)
{
    // With zero iterations the raw estimate is compared exactly; three iterations reach 0.5 to
    // float precision, while InvSqrt and Sqrt carry a small error and are checked within a
    // tolerance.
    EXPECT_EQ(lib().InvSqrtIterated(4.0f, 0), 0.4990234375f);
    EXPECT_NEAR(lib().InvSqrt(4.0f), 0.4999971f, 2e-7f);
    EXPECT_FLOAT_EQ(lib().InvSqrtIterated(4.0f, 3), 0.5f);
    EXPECT_NEAR(lib().Sqrt(4.0f), 2.000011f, 2e-6f);
    EXPECT_NEAR(lib().SqrtIterated(2.0f, 3), std::sqrt(2.0f), 1e-6f);
}

TEST(MathLibrary, DeterminantsAndInverses)
{
    float id[16], m[16], inv[16];
    lib().SetIdentity(id);
    EXPECT_FLOAT_EQ(lib().Determinant(id), 1.0f);

    // A zero row has no inverse.
    lib().SetIdentity(m);
    // The second element of every group of four is zeroed, so the determinant is 0 and Invert must
    // report failure.
    m[1] = m[5] = m[9] = m[13] = 0.0f;
    EXPECT_FALSE(lib().Invert(inv, m));

    // A general affine matrix round-trips.
    Point angles(0.3f, -0.7f, 1.1f), t(1, 2, 3);
    lib().EulerToMatrix(m, &angles);
    lib().PreTranslate(m, &t);
    // A nonzero m[3] makes the matrix non-affine, so Invert has to handle the full 4x4 case and
    // not just the rotation and translation.
    m[3] = 0.1f; // and something projective
    ASSERT_TRUE(lib().Invert(inv, m));
    float product[16];
    lib().Multiply(product, m, inv);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(product[i], id[i], 1e-5f) << i;

    // Invert3 threshold: scaling by 0.001 (determinant 1e-9) fails and leaves out alone.
    Point tiny(0.001f, 0.001f, 0.001f), small(0.1f, 0.1f, 0.1f);
    lib().SetScaling(m, &tiny);
    float out[16];
    lib().SetZero(out);
    EXPECT_FALSE(lib().Invert3(out, m));
    // out was zeroed first, so a 0 here shows that the failed Invert3 wrote nothing.
    EXPECT_EQ(out[0], 0.0f);
    // Scaling by 0.1 gives determinant 0.1^3 = 0.001, which passes, and each diagonal entry
    // inverts to 1 / 0.1 = 10.
    lib().SetScaling(m, &small);
    ASSERT_TRUE(lib().Invert3(out, m));
    EXPECT_NEAR(out[0], 10.0f, 1e-4f);
    EXPECT_NEAR(out[10], 10.0f, 1e-4f);

    // InvertAffine undoes translation and rotation.
    lib().EulerToMatrix(m, &angles);
    lib().PreTranslate(m, &t);
    ASSERT_TRUE(lib().InvertAffine(inv, m));
    Point p(0.5f, -2.0f, 4.0f), q, back;
    lib().TransformPointAffine(&q, m, &p);
    lib().TransformPointAffine(&back, inv, &q);
    ExpectPoint(back, p.x, p.y, p.z);
}

TEST(MathLibrary, TransformPointDividesByW)
{
    float m[16];
    lib().SetIdentity(m);
    // With the rest identity, w becomes 2 for any point, so (2, 4, 6) divides to (1, 2, 3); with
    // m[15] = 0 the output is left untouched, which is why kept stays (7, 8, 9).
    m[15] = 2.0f;
    Point p(2, 4, 6), out;
    lib().TransformPoint(&out, m, &p);
    ExpectPoint(out, 1, 2, 3);
    m[15] = 0.0f;
    Point kept(7, 8, 9);
    lib().TransformPoint(&kept, m, &p);
    ExpectPoint(kept, 7, 8, 9);
}

TEST(MathLibrary, PlanarProjection)
{
    struct Case {
        Point p;
        float x;
        Point n, in, out;
    } cases[] = {
        {{0, 0, 1}, 0.0f, {0, 0, 1}, {1, 2, 3}, {1, 2, 0}},
        {{0, 0, 1}, -5.0f, {0, 1, 1}, {0, 0, 0}, {0, 5, 5}},
    };
    // Each case checks where the projection matrix sends one point: (1, 2, 3) lands at (1, 2, 0)
    // in the first case, and the origin lands at (0, 5, 5) in the second.
    for (const Case& c : cases) {
        float m[16];
        lib().SetIdentity(m);
        lib().SetPlanarProjection(m, &c.p, c.x, &c.n);
        Point out;
        lib().TransformPoint(&out, m, &c.in);
        ExpectPoint(out, c.out.x, c.out.y, c.out.z);
    }
    // A direction parallel to the plane writes nothing.
    float m[16];
    lib().SetIdentity(m);
    Point p(0, 0, 1), n(1, 0, 0);
    lib().SetPlanarProjection(m, &p, 3.0f, &n);
    // m started as the identity, so m[14] still 0 and m[10] still 1 show the matrix was left as it
    // was.
    EXPECT_EQ(m[14], 0.0f);
    EXPECT_EQ(m[10], 1.0f);
}

TEST(MathLibrary, AxisRotations)
{
    float m[16];
    lib().SetIdentity(m);
    // A quarter turn about X applied to the identity turns the second row into (0, 0, 1, 0) and
    // the third into (0, -1, 0, 0).
    lib().PreRotateX(m, kPi / 2);
    ExpectQuat(m + 4, 0, 0, 1, 0);
    ExpectQuat(m + 8, 0, -1, 0, 0);

    // Pre- and post-rotations match the products with the rotation matrices.
    Point angles(0.2f, 0.4f, -0.3f), t(1, -1, 2);
    float a[16], r[16], expected[16];
    lib().EulerToMatrix(a, &angles);
    lib().PreTranslate(a, &t);
    // Member-function pointers let one loop check the Pre and Post variants for all three axes:
    // Pre must equal r * a and Post must equal a * r.
    struct Axis {
        void (CMathLibrary::*pre)(float*, float);
        void (CMathLibrary::*post)(float*, float);
        Point axis;
    } axes[] = {{&CMathLibrary::PreRotateX, &CMathLibrary::PostRotateX, {1, 0, 0}},
                {&CMathLibrary::PreRotateY, &CMathLibrary::PostRotateY, {0, 1, 0}},
                {&CMathLibrary::PreRotateZ, &CMathLibrary::PostRotateZ, {0, 0, 1}}};
    for (const Axis& ax : axes) {
        lib().SetAxisRotation(r, &ax.axis, 0.7f);
        float pre[16], post[16];
        // Pre and Post rotations change the matrix in place, so each works on a fresh copy of a.
        lib().CopyMatrix(pre, a);
        (lib().*ax.pre)(pre, 0.7f);
        lib().Multiply(expected, r, a);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(pre[i], expected[i], 1e-5f);
        lib().CopyMatrix(post, a);
        (lib().*ax.post)(post, 0.7f);
        lib().Multiply(expected, a, r);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(post[i], expected[i], 1e-5f);
    }
}

TEST(MathLibrary, Quaternions)
{
    float q[4], m[16];
    Point z2(0, 0, 2), tiny(0, 0, 0.00005f), z(0, 0, 1);
    // An axis of length 2 is normalised, so a half turn about z gives (0, 0, 0, 1); a very short
    // axis yields exactly the identity quaternion.
    lib().QuatFromAxisAngle(q, &z2, kPi);
    ExpectQuat(q, 0, 0, 0, 1);
    lib().QuatFromAxisAngle(q, &tiny, 1.0f);
    ExpectQuat(q, 1, 0, 0, 0, 0.0f);

    const float identity[4] = {1, 0, 0, 0};
    lib().QuatToMatrix(m, identity);
    float id[16];
    lib().SetIdentity(id);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m[i], id[i]);

    lib().SetAxisRotation(m, &z, kPi);
    lib().MatrixToQuat(q, m);
    // A half turn leaves w near 0, and the sign of z is not fixed, so only its magnitude is
    // checked.
    EXPECT_NEAR(q[0], 0.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(q[3]), 1.0f, 1e-6f);

    float e[4], a[4];
    Point angles(0, 0, kPi / 2);
    lib().QuatFromEuler(e, &angles);
    lib().QuatFromAxisAngle(a, &z, kPi / 2);
    ExpectQuat(e, a[0], a[1], a[2], a[3]);

    // Euler matrix, Euler quaternion and a round trip through MatrixToQuat agree.
    Point general(0.3f, -0.5f, 1.2f);
    float fromEuler[16], fromQuat[16];
    lib().EulerToMatrix(fromEuler, &general);
    lib().QuatFromEuler(e, &general);
    lib().QuatToMatrix(fromQuat, e);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(fromEuler[i], fromQuat[i], 1e-6f) << i;
    lib().MatrixToQuat(a, fromEuler);
    ExpectQuat(a, e[0], e[1], e[2], e[3], 1e-6f);

    // Rotating a vector agrees with the matrix; the inverse undoes it.
    Point v(1, 2, 3), rotated, byMatrix, back;
    lib().QuatRotate(&rotated, e, &v);
    lib().TransformPointAffine(&byMatrix, fromQuat, &v);
    ExpectPoint(rotated, byMatrix.x, byMatrix.y, byMatrix.z);
    float inv[4];
    lib().QuatInverse(inv, e);
    lib().QuatRotate(&back, inv, &rotated);
    ExpectPoint(back, 1, 2, 3);
    const float zero[4] = {0, 0, 0, 0};
    // The zero quaternion inverts to exact zeros, checked with tolerance 0.
    lib().QuatInverse(inv, zero);
    ExpectQuat(inv, 0, 0, 0, 0, 0.0f);
}

TEST(MathLibrary, SlerpIsNotNormalised)
{
    const float a[4] = {1, 0, 0, 0};
    float b[4], out[4];
    Point z(0, 0, 1);
    lib().QuatFromAxisAngle(b, &z, kPi / 2);
    lib().QuatSlerp(out, a, a, 0.5f); // equal inputs: the zero quaternion
    ExpectQuat(out, 0, 0, 0, 0);
    // With s = sin(pi/8), about 0.383, the result is s*a + s*b, roughly (0.653, 0, 0, 0.271). Its
    // length is about 0.707, not 1, because the weights are not divided by sin(theta).
    lib().QuatSlerp(out, a, b, 0.5f); // theta = pi/4, weights sin(pi/8)
    const float s = std::sin(kPi / 8);
    ExpectQuat(out, s + s * b[0], 0, 0, s * b[3]);
    const float negB[4] = {-b[0], -b[1], -b[2], -b[3]};
    float flipped[4];
    // The dot product with negB is negative, so negB is negated and the result matches out.
    lib().QuatSlerp(flipped, a, negB, 0.5f); // the short way round
    ExpectQuat(flipped, out[0], out[1], out[2], out[3]);
}

TEST(FrameMatrix, RotationBetween)
{
    FrameMatrix m;
    m.RotationBetween(Point(1, 0, 0), Point(0, 1, 0));
    Point p = m.TransformPoint(Point(1, 0, 0));
    ExpectPoint(p, 0, 1, 0);
    // For opposite vectors the result is exactly the identity; i % 5 == 0 picks out the diagonal
    // indices 0, 5, 10 and 15.
    m.RotationBetween(Point(1, 0, 0), Point(-1, 0, 0));
    const float* e = m.Elements();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(e[i], (i % 5 == 0) ? 1.0f : 0.0f);
}

TEST(FrameMatrix, ScaleAboutAndPreMultiply)
{
    FrameMatrix s;
    // Scaling by 2 about (1, 1, 1) sends (2, 1, 1) to 1 + 2 * (2 - 1) = 3 on x and keeps the
    // centre fixed.
    s.ScaleAbout(Point(2, 2, 2), Point(1, 1, 1));
    ExpectPoint(s.TransformPoint(Point(2, 1, 1)), 3, 1, 1);
    ExpectPoint(s.TransformPoint(Point(1, 1, 1)), 1, 1, 1);
    FrameMatrix t;
    t.Translation(Point(0, 0, 5));
    s.PreMultiply(t); // translate after scaling
    ExpectPoint(s.TransformPoint(Point(2, 1, 1)), 3, 1, 6);
}
