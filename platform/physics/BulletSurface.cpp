#include "platform/physics/BulletSurface.h"

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/CollisionShapes/btConvexPolyhedron.h>
#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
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

// The kit's own words, after the program's name as every line the program writes on standard error.
void report_no_hull()
{
    std::fprintf(stderr,
                 "%s: *** IVP_SurfaceBuilder_Pointsoup::convert_pointsoup_to_template_polygon - couldn't build "
                 "convex hull! Skipping object...\n",
                 program_invocation_short_name);
}

// The margin rounds the corners; a shape is shrunk by it first so that the surface stays where
// the sizes put it. Thin shapes get a thinner margin.
double margin_for(double innerRadius)
{
    return std::min(kHullMargin, 0.25 * innerRadius);
}

// A convex shape of the points (about the centre of mass), shrunk by the margin so that its
// rounded surface stays where the points put it.
std::unique_ptr<btCollisionShape> shrunk_convex_shape(const std::vector<btVector3>& corners, double margin)
{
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
    // Faces and edges for contacts against other hulls: those of the points themselves, where the
    // rounded surface lies.
    btConvexHullShape outline;
    for (const btVector3& c : corners) {
        outline.addPoint(c, false);
    }
    outline.recalcLocalAabb();
    if (outline.initializePolyhedralFeatures(0)) {
        btConvexPolyhedron faces = *outline.getConvexPolyhedron();
        convex->setPolyhedralFeatures(faces);
    }
    return convex;
}

}  // namespace

CPhysSurface::~CPhysSurface() = default;

std::shared_ptr<CPhysSurface> CPhysSurface::FromPointCloud(const std::vector<PhysVec3>& points)
{
    CConvexHull hull;
    if (!hull.Build(points)) {
        report_no_hull();
        return nullptr;
    }
    return CBulletSurface::FromHull(hull);
}

std::shared_ptr<CPhysSurface> CPhysSurface::Box(const PhysVec3& halfExtents)
{
    const btVector3 half = phys_to_bt(halfExtents).absolute();
    if (!phys_is_finite(halfExtents) || half.x() <= 0.0 || half.y() <= 0.0 || half.z() <= 0.0) {
        report_no_hull();
        return nullptr;
    }
    const double innerRadius = std::min({half.x(), half.y(), half.z()});
    auto box = std::make_unique<btBoxShape>(half);
    box->setMargin(margin_for(innerRadius));
    box->initializePolyhedralFeatures(0);  // a box's corners are its sizes, margin included
    const btVector3 square = half * half;
    const btVector3 unitInertia((square.y() + square.z()) / 3.0, (square.x() + square.z()) / 3.0,
                                (square.x() + square.y()) / 3.0);
    return std::make_shared<CBulletSurface>(std::move(box), std::vector<std::unique_ptr<btCollisionShape>>(),
                                            btVector3(0.0, 0.0, 0.0), unitInertia, innerRadius);
}

std::shared_ptr<CPhysSurface> CPhysSurface::Cylinder(double radius, double length)
{
    const double r = std::fabs(radius), half = 0.5 * std::fabs(length);
    if (!std::isfinite(r) || !std::isfinite(half) || r <= 0.0 || half <= 0.0) {
        report_no_hull();
        return nullptr;
    }
    // The scene model's cylinder is the prism of two rings of eight points: that shape, made
    // without qhull, keeps how scenes roll and tip.
    constexpr int kSides = 8;
    std::vector<btVector3> corners;
    corners.reserve(2 * kSides);
    for (int i = 0; i < kSides; ++i) {
        const double a = 2.0 * SIMD_PI * i / kSides;
        corners.emplace_back(r * std::sin(a), half, r * std::cos(a));
        corners.emplace_back(r * std::sin(a), -half, r * std::cos(a));
    }
    const double innerRadius = std::min(r, half);
    // A regular n-gon of circumradius r has the polar moment A r^2 (2 + cos(2 pi / n)) / 6, half of
    // it about each axis in its plane.
    const double polar = r * r * (2.0 + std::cos(2.0 * SIMD_PI / kSides)) / 6.0;
    const double across = 0.5 * polar + (2.0 * half) * (2.0 * half) / 12.0;
    const btVector3 unitInertia(across, polar, across);
    return std::make_shared<CBulletSurface>(shrunk_convex_shape(corners, margin_for(innerRadius)),
                                            std::vector<std::unique_ptr<btCollisionShape>>(),
                                            btVector3(0.0, 0.0, 0.0), unitInertia, innerRadius);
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
    const double margin = margin_for(innerRadius);

    std::unique_ptr<btCollisionShape> shape;
    btVector3 half;
    if (is_axis_box(corners, half)) {
        auto box = std::make_unique<btBoxShape>(half);
        box->setMargin(margin);
        box->initializePolyhedralFeatures(0);
        shape = std::move(box);
    } else {
        shape = shrunk_convex_shape(corners, margin);
    }
    return std::make_shared<CBulletSurface>(std::move(shape), std::vector<std::unique_ptr<btCollisionShape>>(),
                                            centre, phys_to_bt(hull.GetUnitInertia()), innerRadius);
}
