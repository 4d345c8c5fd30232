#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/BulletAllocation.h"
#include "platform/physics/BulletCompoundShape.h"
#include "platform/physics/BulletKitSettings.h"
#include "platform/physics/BulletSurface.h"

struct CPhysCompoundBuilder::Impl {
    std::vector<std::vector<btVector3>> pieces;
};

CPhysCompoundBuilder::CPhysCompoundBuilder() : m_impl(std::make_unique<Impl>()) {}

CPhysCompoundBuilder::~CPhysCompoundBuilder() = default;

void CPhysCompoundBuilder::InsertPiece(const std::vector<PhysVec3>& points)
{
    if (points.empty()) {
        return;
    }
    std::vector<btVector3> piece;
    piece.reserve(points.size());
    for (const PhysVec3& p : points) {
        if (!phys_is_finite(p)) {
            return;
        }
        piece.push_back(phys_to_bt(p));
    }
    m_impl->pieces.push_back(std::move(piece));
}

int CPhysCompoundBuilder::GetPieceCount() const
{
    return static_cast<int>(m_impl->pieces.size());
}

std::shared_ptr<CPhysSurface> CPhysCompoundBuilder::Compile()
{
    if (m_impl->pieces.empty()) {
        return nullptr;
    }
    // A compound of many pieces is the largest surface: made through the kit's allocation.
    phys_use_kit_allocation();
    // Pieces such as triangles bound no volume, so the centre of mass is taken as the centre of the
    // box around them and the inertia as that of a solid box of that size.
    btVector3 lo = m_impl->pieces.front().front(), hi = lo;
    for (const auto& piece : m_impl->pieces) {
        for (const btVector3& p : piece) {
            lo.setMin(p);
            hi.setMax(p);
        }
    }
    const btVector3 centre = 0.5 * (lo + hi);
    const btVector3 size = (hi - lo) + btVector3(2.0 * kPieceMargin, 2.0 * kPieceMargin, 2.0 * kPieceMargin);
    const btVector3 unitInertia((size.y() * size.y() + size.z() * size.z()) / 12.0,
                                (size.x() * size.x() + size.z() * size.z()) / 12.0,
                                (size.x() * size.x() + size.y() * size.y()) / 12.0);

    // The pieces go in first and the tree of their boxes is built once from all of them,
    // balanced whatever their order in the file.
    auto compound = std::make_unique<CBulletCompoundShape>(static_cast<int>(m_impl->pieces.size()));
    std::vector<std::unique_ptr<btCollisionShape>> children;
    children.reserve(m_impl->pieces.size());
    btTransform identity;
    identity.setIdentity();
    for (const auto& piece : m_impl->pieces) {
        auto hull = std::make_unique<btConvexHullShape>();
        hull->setMargin(kPieceMargin);
        for (const btVector3& p : piece) {
            hull->addPoint(p - centre, false);
        }
        hull->recalcLocalAabb();
        compound->addChildShape(identity, hull.get());
        children.push_back(std::move(hull));
    }
    compound->BuildTree();
    const double innerRadius = std::max(kPieceMargin, 0.5 * std::min({size.x(), size.y(), size.z()}));
    return std::make_shared<CBulletSurface>(std::move(compound), std::move(children), centre, unitInertia,
                                            innerRadius);
}
