#pragma once

#include <memory>
#include <vector>

#include "platform/physics/BulletMath.h"

class btCollisionShape;
class CConvexHull;

// A compiled collision surface: the Bullet shape, placed around the centre of mass of the solid
// it bounds, with what a body needs to be made from it. Bodies share it through shared_ptr.
class CBulletSurface final : public CPhysSurface {
public:
    // pieces: the children of a compound shape, kept alive with it.
    CBulletSurface(std::unique_ptr<btCollisionShape> shape, std::vector<std::unique_ptr<btCollisionShape>> pieces,
                   const btVector3& centre, const btVector3& unitInertia, double innerRadius);
    ~CBulletSurface() override;

    // One convex shape from a hull; boxes become Bullet boxes.
    static std::shared_ptr<CBulletSurface> FromHull(const CConvexHull& hull);

    btCollisionShape& GetShape() const { return *m_shape; }
    // Where the centre of mass lies in the coordinates of the point cloud (the body's own).
    const btVector3& GetCentre() const { return m_centre; }
    // Moments of inertia per unit mass about the centre, along the body's axes.
    const btVector3& GetUnitInertia() const { return m_unitInertia; }
    // About the smallest half thickness; fast bodies sweep a sphere of this size.
    double GetInnerRadius() const { return m_innerRadius; }

private:
    std::vector<std::unique_ptr<btCollisionShape>> m_pieces;
    std::unique_ptr<btCollisionShape> m_shape;
    btVector3 m_centre;
    btVector3 m_unitInertia;
    double m_innerRadius;
};
