#include "platform/physics/BulletSurface.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/physics/BulletKitSettings.h"
#include "platform/physics/ConvexHull.h"

namespace {

// True when the corners (about the centroid) are those of a box along the axes; half receives its
// half extents.
bool is_axis_box(const std::vector<btVector3>& corners, btVector3& half)
{
    if (corners.size() != 8) {
        return false;
    }
    half.setValue(0.0, 0.0, 0.0);
    for (const btVector3& c : corners) {
        for (int i = 0; i < 3; ++i) {
            half[i] = std::max(half[i], std::fabs(c[i]));
        }
    }
    const double tolerance = 1e-9 * std::max({half.x(), half.y(), half.z()});
    unsigned seen = 0;
    for (const btVector3& c : corners) {
        unsigned octant = 0;
        for (int i = 0; i < 3; ++i) {
            if (std::fabs(std::fabs(c[i]) - half[i]) > tolerance) {
                return false;
            }
            if (c[i] > 0.0) {
                octant |= 1u << i;
            }
        }
        seen |= 1u << octant;
    }
    return seen == 0xffu;
}

}  // namespace

CPhysSurface::~CPhysSurface() = default;

std::shared_ptr<CPhysSurface> CPhysSurface::FromPointCloud(const std::vector<PhysVec3>& points)
{
    CConvexHull hull;
    if (!hull.Build(points)) {
        std::fputs("*** IVP_SurfaceBuilder_Pointsoup::convert_pointsoup_to_template_polygon - couldn't build convex "
                   "hull! Skipping object...\n",
                   stderr);
        return nullptr;
    }
    return CBulletSurface::FromHull(hull);
}

CBulletSurface::CBulletSurface(std::unique_ptr<btCollisionShape> shape,
                               std::vector<std::unique_ptr<btCollisionShape>> pieces, const btVector3& centre,
                               const btVector3& unitInertia, double innerRadius)
    : m_pieces(std::move(pieces)),
      m_shape(std::move(shape)),
      m_centre(centre),
      m_unitInertia(unitInertia),
      m_innerRadius(innerRadius)
{
}

CBulletSurface::~CBulletSurface() = default;

std::shared_ptr<CBulletSurface> CBulletSurface::FromHull(const CConvexHull& hull)
{
    const btVector3 centre = phys_to_bt(hull.GetCentroid());
    std::vector<btVector3> corners;
    corners.reserve(hull.GetVertices().size());
    btVector3 lo(0.0, 0.0, 0.0), hi(0.0, 0.0, 0.0);
    for (const PhysVec3& v : hull.GetVertices()) {
        corners.push_back(phys_to_bt(v) - centre);
        lo.setMin(corners.back());
        hi.setMax(corners.back());
    }
    const btVector3 extent = hi - lo;
    const double innerRadius = 0.5 * std::min({extent.x(), extent.y(), extent.z()});
    // The margin rounds the corners; the shape is shrunk by it first so that the surface stays
    // where the points put it. Thin shapes get a thinner margin.
    const double margin = std::min(kHullMargin, 0.25 * innerRadius);

    std::unique_ptr<btCollisionShape> shape;
    btVector3 half;
    if (is_axis_box(corners, half)) {
        auto box = std::make_unique<btBoxShape>(half);
        box->setMargin(margin);
        shape = std::move(box);
    } else {
        auto convex = std::make_unique<btConvexHullShape>();
        btConvexHullComputer shrunk;
        const double applied = shrunk.compute(&corners[0].x(), static_cast<int>(sizeof(btVector3)),
                                              static_cast<int>(corners.size()), margin, 0.25);
        if (applied > 0.0 && shrunk.vertices.size() >= 4) {
            convex->setMargin(applied);
            for (int i = 0; i < shrunk.vertices.size(); ++i) {
                convex->addPoint(shrunk.vertices[i], false);
            }
        } else {
            convex->setMargin(kMinimumMargin);
            for (const btVector3& c : corners) {
                convex->addPoint(c, false);
            }
        }
        convex->recalcLocalAabb();
        shape = std::move(convex);
    }
    return std::make_shared<CBulletSurface>(std::move(shape), std::vector<std::unique_ptr<btCollisionShape>>(),
                                            centre, phys_to_bt(hull.GetUnitInertia()), innerRadius);
}
