#pragma once

#include "math/Point.h"

// Centre and radius. Geometry elements hand spheres out by value and by pointer alike.
class BoundingSphere {
public:
    BoundingSphere() = default;
    BoundingSphere(const BoundingSphere&) = default;
    BoundingSphere& operator=(const BoundingSphere&) = default;
    virtual ~BoundingSphere();

    float GetRadius() const { return m_radius; }
    void SetRadius(float r) { m_radius = r; }

    float m_radius = 0.0f;
    Point m_center;
};
