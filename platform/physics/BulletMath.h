#pragma once

// Conversions between the kit's plain records and Bullet's vectors, and the checks that keep
// non-finite numbers out of the simulation.

#ifndef BT_USE_DOUBLE_PRECISION
#error "the physics kit must be built with BT_USE_DOUBLE_PRECISION (Bullet's float64 libraries)"
#endif

#include <LinearMath/btQuaternion.h>
#include <LinearMath/btTransform.h>
#include <LinearMath/btVector3.h>

#include <cmath>

#include "platform/physics/PhysicsKit.h"

inline btVector3 phys_to_bt(const PhysVec3& v)
{
    return btVector3(v[0], v[1], v[2]);
}

inline PhysVec3 phys_from_bt(const btVector3& v)
{
    return {v.x(), v.y(), v.z()};
}

inline bool phys_is_finite(const PhysVec3& v)
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// A unit quaternion for Bullet; null or non-finite orientations become the identity.
inline btQuaternion phys_to_bt(const PhysQuat& q)
{
    const double n = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    if (!std::isfinite(n) || n < 1e-12) {
        return btQuaternion(0.0, 0.0, 0.0, 1.0);
    }
    return btQuaternion(q.x / n, q.y / n, q.z / n, q.w / n);
}

inline PhysQuat phys_from_bt(const btQuaternion& q)
{
    return {q.w(), q.x(), q.y(), q.z()};
}

inline bool phys_is_finite(const PhysQuat& q)
{
    return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}
