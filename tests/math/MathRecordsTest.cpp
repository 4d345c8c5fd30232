#include <gtest/gtest.h>

#include <cmath>

#include "math/Angles.h"
#include "math/BoundingBox.h"
#include "math/BoundingSphere.h"
#include "math/Color.h"
#include "math/Cpu.h"
#include "math/Matrix4.h"
#include "math/Point.h"

namespace {

constexpr float kHalfPi = 1.5707963267948966f;

void ExpectColumn(const Matrix4& m, int c, float a, float b, float d, float e)
{
    EXPECT_NEAR(m.m[4 * c + 0], a, 1e-6f) << "column " << c;
    EXPECT_NEAR(m.m[4 * c + 1], b, 1e-6f) << "column " << c;
    EXPECT_NEAR(m.m[4 * c + 2], d, 1e-6f) << "column " << c;
    EXPECT_NEAR(m.m[4 * c + 3], e, 1e-6f) << "column " << c;
}

class BothTransformPaths : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { cpu_set_sse_override(GetParam()); }
    void TearDown() override { cpu_set_sse_override(-1); }
};

} // namespace

TEST(Point, DifferenceIsSecondMinusFirst)
{
    Point p;
    p.SetDifference(Point(1, 2, 3), Point(10, 20, 30));
    EXPECT_EQ(p.x, 9.0f);
    EXPECT_EQ(p.y, 18.0f);
    EXPECT_EQ(p.z, 27.0f);
}

TEST(Point, ArithmeticAndText)
{
    Point a(1, 2, 2);
    EXPECT_FLOAT_EQ(a.Length(), 3.0f);
    EXPECT_FLOAT_EQ(a.Distance(Point(1, 2, 5)), 3.0f);
    Point l;
    l.SetLerp(Point(0, 0, 0), Point(2, 4, 6), 0.25f);
    EXPECT_FLOAT_EQ(l.y, 1.0f);
    a.Normalize();
    EXPECT_NEAR(a.Length(), 1.0f, 1e-6f);
    EXPECT_EQ(Point(1, -2.5f, 0).ToString(), "1.000000 -2.500000 0.000000");
    Point zero;
    zero.Normalize();
    EXPECT_EQ(zero.ToString(), "0.000000 0.000000 0.000000");
}

TEST(Matrix4, RotationSigns)
{
    Matrix4 x = Matrix4::Identity();
    x.RotateX(kHalfPi);
    ExpectColumn(x, 1, 0, 0, -1, 0);
    ExpectColumn(x, 2, 0, 1, 0, 0);

    Matrix4 z = Matrix4::Identity();
    z.RotateZ(kHalfPi);
    ExpectColumn(z, 0, 0, 1, 0, 0);
    ExpectColumn(z, 1, -1, 0, 0, 0);

    Matrix4 y = Matrix4::Identity();
    y.RotateY(kHalfPi);
    ExpectColumn(y, 0, 0, 0, -1, 0);
    ExpectColumn(y, 2, 1, 0, 0, 0);
}

TEST(Matrix4, TranslateAfterRotateMovesAlongRotatedAxes)
{
    Matrix4 m = Matrix4::Identity();
    m.RotateZ(kHalfPi);
    m.Translate(Point(1, 0, 0));
    // The local x axis now points along world y.
    EXPECT_NEAR(m.m[12], 0.0f, 1e-6f);
    EXPECT_NEAR(m.m[13], 1.0f, 1e-6f);
    EXPECT_NEAR(m.m[14], 0.0f, 1e-6f);
    EXPECT_EQ(m.m[15], 1.0f);
}

TEST(Matrix4, MultiplyIsPostMultiplication)
{
    Matrix4 a = Matrix4::Identity();
    a.Translate(Point(5, 0, 0));
    Matrix4 b = Matrix4::Identity();
    b.RotateZ(kHalfPi);
    a.Multiply(b);
    Point out;
    a.TransformPoint(Point(1, 0, 0), out);
    EXPECT_NEAR(out.x, 5.0f, 1e-6f);
    EXPECT_NEAR(out.y, 1.0f, 1e-6f);
}

TEST_P(BothTransformPaths, PointTransformDividesByW)
{
    Matrix4 m = Matrix4::Identity();
    m.m[12] = 2;
    m.m[13] = 4;
    m.m[14] = 6;
    m.m[15] = 2;
    Point out;
    m.TransformPoint(Point(2, 4, 6), out);
    EXPECT_FLOAT_EQ(out.x, 2.0f);
    EXPECT_FLOAT_EQ(out.y, 4.0f);
    EXPECT_FLOAT_EQ(out.z, 6.0f);

    m.m[3] = 1; // w now depends on x
    m.TransformPoint(Point(2, 0, 0), out);
    EXPECT_FLOAT_EQ(out.x, 1.0f);
    EXPECT_FLOAT_EQ(out.y, 1.0f);
    EXPECT_FLOAT_EQ(out.z, 1.5f);
}

TEST_P(BothTransformPaths, AgreesWithScalarOnGeneralMatrix)
{
    Matrix4 m = Matrix4::Identity();
    m.RotateX(0.3f);
    m.RotateY(-1.1f);
    m.Translate(Point(3, -2, 7));
    m.m[7] = 0.01f;
    Point fast, scalar;
    m.TransformPoint(Point(0.5f, -4, 9), fast);
    matrix_transform_point_scalar(m, Point(0.5f, -4, 9), scalar);
    EXPECT_NEAR(fast.x, scalar.x, 1e-4f);
    EXPECT_NEAR(fast.y, scalar.y, 1e-4f);
    EXPECT_NEAR(fast.z, scalar.z, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Paths, BothTransformPaths, ::testing::Values(0, 1));

TEST(Matrix4, TransformVectorIgnoresTranslation)
{
    Matrix4 m = Matrix4::Identity();
    m.Translate(Point(9, 9, 9));
    Point out;
    m.TransformVector(Point(1, 2, 3), out);
    EXPECT_EQ(out.ToString(), "1.000000 2.000000 3.000000");
}

TEST(Cpu, OverrideAndCachedAnswer)
{
    int first = cpu_has_sse();
    EXPECT_TRUE(first == 0 || first == 1);
    EXPECT_EQ(cpu_has_sse(), first);
    cpu_set_sse_override(0);
    EXPECT_EQ(cpu_has_sse(), 0);
    cpu_set_sse_override(1);
    EXPECT_EQ(cpu_has_sse(), 1);
    cpu_set_sse_override(-1);
    EXPECT_EQ(cpu_has_sse(), first);
}

TEST(Color, DefaultsAndText)
{
    Color c;
    EXPECT_EQ(c.alpha, 1.0f);
    EXPECT_EQ(c.ToString(), "1.000000 1.000000 1.000000");
    Color sum;
    sum.SetSum(Color(0.25f, 0, 0, 0.5f), Color(0.25f, 1, 0, 0.5f));
    EXPECT_EQ(sum.ToString(), "0.500000 1.000000 0.000000");
    Color mid;
    Color(0, 0, 0, 0).Lerp(Color(1, 1, 1, 1), 0.5f, mid);
    EXPECT_FLOAT_EQ(mid.alpha, 0.5f);
}

TEST(Bounds, BoxTextHasTrailingBlankAndSphereDefaults)
{
    BoundingBox box;
    EXPECT_EQ(box.ToString(), "0.000000 0.000000 0.000000 0.000000 0.000000 0.000000 ");
    box.Set(Point(-1, -2, -3), Point(1, 2, 3));
    EXPECT_EQ(box.ToString(), "-1.000000 -2.000000 -3.000000 1.000000 2.000000 3.000000 ");
    EXPECT_EQ(box.SizeY(), 4.0f);

    // Huge coordinates are written in full: no fixed-size buffer cuts them.
    box.Set(Point(-1e30f, 0, 0), Point(1e30f, 0, 0));
    EXPECT_GT(box.ToString().size(), 60u);
    EXPECT_EQ(box.ToString().back(), ' ');

    BoundingSphere s;
    EXPECT_EQ(s.GetRadius(), 0.0f);
    s.SetRadius(2.5f);
    BoundingSphere copy(s);
    EXPECT_EQ(copy.GetRadius(), 2.5f);
}

TEST(Angles, DegreesToRadians)
{
    EXPECT_NEAR(deg_to_rad(180.0f), 3.14159265f, 1e-6f);
    EXPECT_NEAR(deg_to_rad(-90.0f), -1.5707963f, 1e-6f);
}
