#pragma once

#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <BulletCollision/BroadphaseCollision/btCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>

#include <cstddef>
#include <limits>
#include <memory>
#include <vector>

#include "platform/physics/BulletHullAlgorithm.h"
#include "platform/physics/BulletRelease.h"

// Bullet's collision dispatcher with the contact manifolds made side by side in blocks. Bullet
// keeps a pool of 4,096 manifolds and takes every further one from the C library's allocator,
// one 1.5 KB block per pair of touching bodies: a crowd of touching bodies made tens of thousands
// of them in its first step, and the allocator, searching the heap that the scene's load had left
// behind, took the larger part of that step, more per manifold the larger the scene. Places given
// back are reused first; all are back before the dispatcher goes.
//
// Two boxes get their manifold only when the narrow phase first finds a contact point between
// them, not when their bounding boxes start to overlap: of the pairs a crowd of randomly placed
// boxes makes, about two in three never touch, and their manifolds were most of the memory (and
// of the first-touch page faults) of the crowd's first step. A pair keeps its manifold once made,
// as Bullet's own algorithm does, until the pair leaves the broad phase. The smaller box of a pair
// comes first in its manifold, whichever the broad phase lists first.
class CBulletDispatcher final : public btCollisionDispatcher {
public:
    explicit CBulletDispatcher(btCollisionConfiguration* configuration);
    CBulletDispatcher(const CBulletDispatcher&) = delete;
    CBulletDispatcher& operator=(const CBulletDispatcher&) = delete;
    ~CBulletDispatcher() override;

    // Bullet's pass over the pairs, in their order, each given to the near callback; the bodies
    // of the pairs a few places ahead are asked for early (a crowd's pairs take its bodies in no
    // order of memory, and each pair waited for both).
    void dispatchAllCollisionPairs(btOverlappingPairCache* pairCache, const btDispatcherInfo& info,
                                   btDispatcher* dispatcher) override;
    btPersistentManifold* getNewManifold(const btCollisionObject* body0, const btCollisionObject* body1) override;
    void releaseManifold(btPersistentManifold* manifold) override;
    // The distance beyond which a point of the two bodies' manifold is dropped (Bullet's rule).
    btScalar GetBreakingThreshold(const btCollisionObject* body0, const btCollisionObject* body1) const;
    // The most manifolds the pass over the pairs makes: it ends at the pair that passed it (a
    // pair makes one manifold, a compound one for each piece that meets the other body), and
    // the dispatcher has overflowed from then on. Bodies heaped in one place meet n^2/2 times.
    void SetManifoldLimit(int limit) { m_manifoldLimit = limit; }
    int GetManifoldLimit() const { return m_manifoldLimit; }
    bool HasOverflowed() const { return m_overflowed; }
    // A pair of bodies of pieces (compounds) makes a manifold for every two pieces that meet: before
    // its narrow phase the pass counts them (pieces whose boxes overlap), and a pair that would
    // touch in more than kContactsPerPiece places for each piece of its larger body, or in more
    // than what is left of the manifold limit, ends the pass unmade; the dispatcher has overflowed
    // from then on, and these tell the pair's limit and pieces (0 when another limit was passed,
    // the manifold limit included).
    int GetPlacesLimit() const { return m_placesLimit; }
    int GetPlacesPieces() const { return m_placesPieces; }
    // Gives the blocks back to the system once no manifold is left in them.
    void ReleaseEmptyBlocks();
    // The world is being taken apart: every manifold goes at once, and those the collision
    // algorithms give back later are not looked at (their places go with the dispatcher).
    void BeginTeardown();

private:
    struct BoxBoxCreateFunc final : btCollisionAlgorithmCreateFunc {
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& info,
                                                       const btCollisionObjectWrapper* body0,
                                                       const btCollisionObjectWrapper* body1) override;
    };

    BoxBoxCreateFunc m_boxBoxCreate;
    CBulletHullCreateFunc m_hullCreate;
    static constexpr std::size_t kBlockManifolds = 256;
    struct alignas(alignof(btPersistentManifold)) Place {
        unsigned char bytes[sizeof(btPersistentManifold)];
    };

    // After its first few blocks of 256 places the dispatcher takes blocks of 8 MB, asking the
    // system to back them with huge pages: in small pages a crowd's manifolds took a page fault
    // every three manifolds, 34,000 faults at 32,000 overlapping boxes, and a fault cost more the
    // more memory the process held.
    static constexpr std::size_t kSmallBlocks = 4;
    static constexpr std::size_t kLargeBlockBytes = std::size_t(8) << 20;

    std::vector<std::unique_ptr<Place[]>> m_blocks;
    std::vector<Place*> m_free;  // with room for every place of the blocks
    std::size_t m_places = 0;    // in all the blocks
    btManifoldArray m_pairManifolds;  // those of the pair being counted
    std::size_t m_lastBlockSize = 0;
    std::size_t m_usedInLastBlock = 0;
    bool m_tearingDown = false;
    int m_manifoldLimit = std::numeric_limits<int>::max();
    bool m_overflowed = false;
    int m_placesLimit = 0;
    int m_placesPieces = 0;

    // False, with the pair's limit noted, when the pair's bodies would touch in more places than
    // their pieces allow.
    bool AffordPlaces(const btBroadphasePair& pair);
};
