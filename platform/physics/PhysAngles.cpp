#include "platform/physics/PhysicsKit.h"

#include <algorithm>
#include <cmath>

// R = Rz(c) Ry(b) Rx(a), so q = qz(c) qy(b) qx(a). Written out here rather than taken from Bullet,
// whose Euler read-back loses the angles near b = +-pi/2.
PhysQuat phys_quat_from_angles(double a, double b, double c)
{
    const double ca = std::cos(a * 0.5), sa = std::sin(a * 0.5);
    const double cb = std::cos(b * 0.5), sb = std::sin(b * 0.5);
    const double cc = std::cos(c * 0.5), sc = std::sin(c * 0.5);
    PhysQuat q;
    q.w = ca * cb * cc + sa * sb * sc;
    q.x = sa * cb * cc - ca * sb * sc;
    q.y = ca * sb * cc + sa * cb * sc;
    q.z = ca * cb * sc - sa * sb * cc;
    return q;
}

PhysVec3 phys_angles_from_quat(const PhysQuat& in)
{
    double n = std::sqrt(in.w * in.w + in.x * in.x + in.y * in.y + in.z * in.z);
    if (!std::isfinite(n) || n < 1e-300) {
        return {0.0, 0.0, 0.0};
    }
    const double w = in.w / n, x = in.x / n, y = in.y / n, z = in.z / n;

    // The matrix entries the angles come from.
    const double r00 = w * w + x * x - y * y - z * z;
    const double r10 = 2.0 * (x * y + w * z);
    const double r20 = 2.0 * (x * z - w * y);
    const double r21 = 2.0 * (y * z + w * x);
    const double r22 = w * w - x * x - y * y + z * z;
    const double r01 = 2.0 * (x * y - w * z);
    const double r02 = 2.0 * (x * z + w * y);

    const double cosB = std::hypot(r00, r10);
    const double b = std::atan2(-std::clamp(r20, -1.0, 1.0), cosB);

    // Below this cos(b) the x and z rotations share one axis and only their sum or difference is
    // defined; all of it goes to a.
    constexpr double kGimbal = 1e-9;
    if (cosB < kGimbal) {
        if (r20 < 0.0) {
            // b = +pi/2: r01 = sin(a - c), r02 = cos(a - c).
            return {std::atan2(r01, r02), b, 0.0};
        }
        // b = -pi/2: r01 = -sin(a + c), r02 = -cos(a + c).
        return {std::atan2(-r01, -r02), b, 0.0};
    }
    return {std::atan2(r21, r22), b, std::atan2(r10, r00)};
}
