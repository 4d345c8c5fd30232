#pragma once

#include <vector>

#include "platform/physics/PhysicsKit.h"

// The convex hull of a point cloud (through qhull) and the mass properties of the solid it bounds.
class CConvexHull {
public:
    // False, with the hull left empty, when the points bound no solid: fewer than four, a
    // non-finite value, or all of them in one plane or on one line. qhull's own messages are kept
    // off the console; the caller reports the failure.
    bool Build(const std::vector<PhysVec3>& points);

    // The hull's corners, a subset of the input points.
    const std::vector<PhysVec3>& GetVertices() const { return m_vertices; }
    double GetVolume() const { return m_volume; }
    // The centre of volume (the centre of mass at uniform density).
    const PhysVec3& GetCentroid() const { return m_centroid; }
    // The moments of inertia per unit mass about the centroid, along the cloud's own axes. The
    // products of inertia are left out: the body turns about the cloud's axes.
    const PhysVec3& GetUnitInertia() const { return m_unitInertia; }

private:
    void Clear();

    std::vector<PhysVec3> m_vertices;
    double m_volume = 0.0;
    PhysVec3 m_centroid{0.0, 0.0, 0.0};
    PhysVec3 m_unitInertia{0.0, 0.0, 0.0};
};
