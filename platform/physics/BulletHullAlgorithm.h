#pragma once

#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>

#include <vector>

#include "platform/physics/BulletRelease.h"

// A point the convex algorithm found where two hulls meet.
struct BulletHullPoint {
    btVector3 normal;
    btVector3 place;
    btScalar depth;
};

// Of the points found, those a manifold takes (their indices): of those that are numbers, all of
// up to four; of more, the deepest and those spread around the face from it at quarter turns.
std::vector<int> hull_points_kept(const std::vector<BulletHullPoint>& points);

// Contacts between two hulls (boxes against hulls, hulls against hulls) from Bullet's convex
// algorithm, which clips the face of one against the face of the other where they meet (the
// shapes carry their faces, and the world finds the axis that parts them from faces and edges):
// a body landing flat on another touches it along the whole face at once, where a single deepest
// point tipped it over and an oblique landing turned it. Of the points the clipping gives, up to
// one for each corner of the face, four are kept, as Bullet's box-box detector keeps them: the
// deepest and those spread around the face from it at quarter turns. Bullet's manifold, given
// them all one by one, kept any four, and a landing cylinder stood on half of its ring.
struct CBulletHullCreateFunc final : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                   const btCollisionObjectWrapper* body0,
                                                   const btCollisionObjectWrapper* body1) override;

    btGjkEpaPenetrationDepthSolver penetration;
};
