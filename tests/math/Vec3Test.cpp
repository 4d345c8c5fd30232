/*
 * Checks the Point vector helpers, mostly on degenerate input. It covers the equality tolerance,
 * zero and tiny vectors in normalizing and angles, and collinear triangles. It also covers
 * polygons with too few points, lines parallel to a plane, and the weights and perpendiculars
 * built from segments and corners.
 */
#include <gtest/gtest.h>

#include "math/Vec3.h"

namespace {

void ExpectPoint(const Point& p, float x, float y, float z)
{
    EXPECT_NEAR(p.x, x, 1e-5f);
    EXPECT_NEAR(p.y, y, 1e-5f);
    EXPECT_NEAR(p.z, z, 1e-5f);
}

} // namespace

TEST(Vec3, EqualityUsesTheTolerance)
{
    // 0.00005 still counts as equal and 0.0001 does not, so the tolerance lies between the two.
    Point o, near(0.00005f, 0, 0), far(0.0001f, 0, 0);
    EXPECT_EQ(vec3_equal(&o, &near), 1);
    EXPECT_EQ(vec3_equal(&o, &far), 0);
}

TEST(Vec3, NormalizedLeavesTinyVectorsAlone)
{
    Point out, zero, tiny(0.00005f, 0, 0), v(3, 0, 4);
    ExpectPoint(*vec3_normalized(&out, &zero), 0, 0, 0);
    // A vector this short is returned unscaled instead of being divided by its near-zero length.
    ExpectPoint(*vec3_normalized(&out, &tiny), 0.00005f, 0, 0);
    ExpectPoint(*vec3_normalize(&v), 0.6f, 0, 0.8f);
    // A null destination makes vec3_copy return null.
    EXPECT_EQ(vec3_copy(nullptr, &v), nullptr);
}

TEST(Vec3, AnglesWithZeroVectors)
{
    Point zero, x(1, 0, 0), y(0, 2, 0);
    // A zero vector gives cosine 1 and angle 0 instead of a division by its zero length.
    EXPECT_EQ(vec3_cos_angle(&zero, &x), 1.0);
    EXPECT_EQ(vec3_angle(&zero, &x), 0.0);
    EXPECT_NEAR(vec3_angle(&x, &y), 1.5707963, 1e-6);
}

TEST(Vec3, TriangleNormals)
{
    Point a, b(1, 0, 0), c(0, 1, 0), out;
    ExpectPoint(*vec3_triangle_normal(&out, &a, &b, &c), 0, 0, 1);
    Point d(2, 0, 0);
    // Collinear points give a zero normal, not a normalized one.
    ExpectPoint(*vec3_triangle_normal(&out, &a, &b, &d), 0, 0, 0);
}

TEST(Vec3, PolygonNormalMarksUndefinedComponents)
{
    Point pts[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    Point out;
    // -32000 marks components that cannot be computed. One point defines none, and two points fix
    // only x here.
    ExpectPoint(*vec3_polygon_normal(&out, pts, 1), -32000, -32000, -32000);
    ExpectPoint(*vec3_polygon_normal(&out, pts, 2), 0, -32000, -32000);
    ExpectPoint(*vec3_polygon_normal(&out, pts, 3), 0, 0, 1);
}

TEST(Vec3, NewellSumOfAFace)
{
    Point pts[] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    int face[] = {4, 0, 1, 2, 3};
    Point out;
    vec3_newell_sum(&out, pts, face);
    ExpectPoint(out, 0, 0, 8); // twice the area along +z
}

TEST(Vec3, LinePlaneAndSegmentWeight)
{
    Point d(1, 0, 0), n(0, 1, 0), p, q(0, 5, 0), out(7, 7, 7);
    // A direction lying in the plane (perpendicular to its normal) has no intersection: it returns
    // 0 and out keeps its old value.
    EXPECT_EQ(vec3_line_plane(&d, &n, &p, &q, &out), 0);
    ExpectPoint(out, 7, 7, 7);
    Point d2(0, 1, 0);
    // Along the normal, the line from p meets the plane through q at q itself.
    EXPECT_EQ(vec3_line_plane(&d2, &n, &p, &q, &out), 1);
    ExpectPoint(out, 0, 5, 0);

    Point a, b(1, 0, 0), up(0, 1, 0);
    EXPECT_NEAR(vec3_segment_weight(&a, &b, &up), 0.2857142857142857, 1e-9);
    // Along the segment: the bisecting plane is cut at the midpoint, theta = pi/2.
    EXPECT_NEAR(vec3_segment_weight(&a, &b, &b), 0.5 * 1.0 / 2.0 * 1.3333333333333333, 1e-6);
}

TEST(Vec3, Perpendiculars)
{
    Point v(0, 0, 1), w(1, 0, 0), out;
    // Unit z and unit x give a unit vector orthogonal to both, which is ±y.
    vec3_common_perpendicular(&out, &v, &w);
    EXPECT_NEAR(vec3_dot(&out, &v), 0, 1e-6);
    EXPECT_NEAR(vec3_dot(&out, &w), 0, 1e-6);
    EXPECT_NEAR(vec3_length(&out), 1, 1e-6);

    Point a, b(1, 1, 0), c(0, 1, 0);
    vec3_plane_perpendicular(&out, &a, &b, &c);
    EXPECT_NEAR(vec3_dot(&out, &c), 0, 1e-6);
    Point u(1, 1, 0);
    EXPECT_GT(vec3_dot(&out, &u), 0); // towards b's side

    Point prev(-1, 0, 0), cur, next(0, 1, 0);
    vec3_corner_tangent(&out, &prev, &cur, &next);
    // The incoming direction (1,0,0) and outgoing (0,1,0) are averaged and normalized to
    // (1,1,0)/√2.
    ExpectPoint(out, 0.70710678f, 0.70710678f, 0);
}
