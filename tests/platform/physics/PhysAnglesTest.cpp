/*
 * Tests the conversion between three angles and a quaternion: phys_quat_from_angles applies the x
 * angle first, and phys_angles_from_quat recovers the angles exactly away from gimbal lock. When
 * the middle angle is ±pi/2 the angles are not unique, so those tests check where the turn is
 * folded and that the rebuilt quaternion still turns each axis the same way.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numbers>

#include "platform/physics/PhysicsKit.h"

namespace {

constexpr double kPi = std::numbers::pi;

// Uses t = 2 (q.xyz × v) and v' = v + w t + q.xyz × t, which holds only for a unit quaternion.
PhysVec3 rotate(const PhysQuat& q, const PhysVec3& v)
{
    // v' = q v q*, written out.
    const double tx = 2.0 * (q.y * v[2] - q.z * v[1]);
    const double ty = 2.0 * (q.z * v[0] - q.x * v[2]);
    const double tz = 2.0 * (q.x * v[1] - q.y * v[0]);
    return {v[0] + q.w * tx + (q.y * tz - q.z * ty), v[1] + q.w * ty + (q.z * tx - q.x * tz),
            v[2] + q.w * tz + (q.x * ty - q.y * tx)};
}

void expect_same_rotation(const PhysQuat& p, const PhysQuat& q, double tolerance)
{
    // The images of the three basis axes fix the whole rotation, and rotate is quadratic in q, so
    // q and -q compare equal.
    for (const PhysVec3& axis : {PhysVec3{1, 0, 0}, PhysVec3{0, 1, 0}, PhysVec3{0, 0, 1}}) {
        const PhysVec3 u = rotate(p, axis), v = rotate(q, axis);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(u[i], v[i], tolerance);
    }
}

}  // namespace

TEST(PhysAngles, XIsAppliedFirst)
{
    // Rx(pi/2) takes y to z, and Rz leaves z alone; the other order would give -x.
    const PhysVec3 v = rotate(phys_quat_from_angles(kPi / 2, 0.0, kPi / 2), {0.0, 1.0, 0.0});
    EXPECT_NEAR(v[0], 0.0, 1e-12);
    EXPECT_NEAR(v[1], 0.0, 1e-12);
    EXPECT_NEAR(v[2], 1.0, 1e-12);
}

TEST(PhysAngles, RoundTripAwayFromGimbal)
{
    // The 1.5707 cases sit about 1e-4 short of pi/2, close to gimbal but still recoverable.
    const std::array<PhysVec3, 6> cases = {{
        {0.0, 0.0, 0.0},
        {0.3, -0.4, 0.5},
        {-3.0, 1.2, 2.9},
        {kPi / 2, 0.0, -kPi / 2},
        {0.1, 1.5707, -0.2},
        {2.0, -1.5707, 1.0},
    }};
    for (const PhysVec3& angles : cases) {
        const PhysVec3 back = phys_angles_from_quat(phys_quat_from_angles(angles[0], angles[1], angles[2]));
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(back[i], angles[i], 1e-7) << angles[0] << " " << angles[1] << " " << angles[2];
    }
}

TEST(PhysAngles, GimbalKeepsTheRotationAndPutsItInA)
{
    struct Case {
        PhysVec3 in, out;
    };
    // At +pi/2 the first angle becomes x - z (0.3 - 0.2 = 0.1), at -pi/2 x + z (0.5), wrapped into
    // range: 3 - (-1) = 4 becomes 4 - 2pi.
    const std::array<Case, 4> cases = {{
        {{0.0, kPi / 2, 0.0}, {0.0, kPi / 2, 0.0}},
        {{0.3, kPi / 2, 0.2}, {0.1, kPi / 2, 0.0}},
        {{0.3, -kPi / 2, 0.2}, {0.5, -kPi / 2, 0.0}},
        {{3.0, kPi / 2, -1.0}, {4.0 - 2 * kPi, kPi / 2, 0.0}},
    }};
    for (const Case& c : cases) {
        const PhysQuat q = phys_quat_from_angles(c.in[0], c.in[1], c.in[2]);
        const PhysVec3 back = phys_angles_from_quat(q);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(back[i], c.out[i], 1e-9) << c.in[0] << " " << c.in[1] << " " << c.in[2];
        expect_same_rotation(phys_quat_from_angles(back[0], back[1], back[2]), q, 1e-9);
    }
}

TEST(PhysAngles, NearGimbalStillGivesTheSameRotation)
{
    // Here the recovered angles may drift from the inputs, so only the rotation is compared.
    for (double eps : {1e-5, 1e-8, 1e-10, 1e-13}) {
        const PhysQuat q = phys_quat_from_angles(0.7, kPi / 2 - eps, -0.4);
        const PhysVec3 back = phys_angles_from_quat(q);
        expect_same_rotation(phys_quat_from_angles(back[0], back[1], back[2]), q, 1e-7);
    }
}
