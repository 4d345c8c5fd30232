#include "platform/physics/BulletDispatcher.h"

#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>
#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btBoxBoxDetector.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCollisionShape.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>
#include <LinearMath/btAabbUtil2.h>

#include <algorithm>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "platform/memory/MemoryHint.h"
#include "platform/physics/BulletKitSettings.h"
#include "platform/physics/BulletPairCache.h"

namespace {

// A body's own shape, not a piece of a compound (whose points the caller's result numbers).
bool whole(const btCollisionObjectWrapper* body)
{
    return body->getCollisionShape() == body->getCollisionObject()->getCollisionShape();
}

// Bullet's box-box algorithm (the same detector, and the same persistent points refreshed each
// step) with a manifold made on the pair's first contact point.
class BoxBoxAlgorithm final : public btActivatingCollisionAlgorithm {
public:
    BoxBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* body0,
                    const btCollisionObjectWrapper* body1)
        : btActivatingCollisionAlgorithm(info, body0, body1),
          m_collides(m_dispatcher->needsCollision(body0->getCollisionObject(), body1->getCollisionObject())),
          m_smallerSecond(whole(body0) && whole(body1) &&
                          body1->getCollisionShape()->getAngularMotionDisc() <
                              body0->getCollisionShape()->getAngularMotionDisc())
    {
    }
    BoxBoxAlgorithm(const BoxBoxAlgorithm&) = delete;
    BoxBoxAlgorithm& operator=(const BoxBoxAlgorithm&) = delete;
    ~BoxBoxAlgorithm() override
    {
        if (m_manifold) {
            m_dispatcher->releaseManifold(m_manifold);
        }
    }

    void processCollision(const btCollisionObjectWrapper* body0, const btCollisionObjectWrapper* body1,
                          const btDispatcherInfo& info, btManifoldResult* result) override
    {
        if (!m_collides) {
            return;
        }
        // The smaller box is taken first: a manifold keeps a point while a new one lies where it
        // was on the first body, and the points of a box sliding along a larger one lie at its own
        // corners. Taken the other way, every point of a fast slide was new at every step, and how
        // the slide went turned on which of the two the broad phase happened to list first.
        std::optional<btManifoldResult> swapped;
        if (m_smallerSecond) {
            swapped.emplace(body1, body0);
            std::swap(body0, body1);
            result = &*swapped;
        }
        btDiscreteCollisionDetectorInterface::ClosestPointInput input;
        input.m_maximumDistanceSquared = BT_LARGE_FLOAT;
        input.m_transformA = body0->getWorldTransform();
        input.m_transformB = body1->getWorldTransform();
        btBoxBoxDetector detector(static_cast<const btBoxShape*>(body0->getCollisionShape()),
                                  static_cast<const btBoxShape*>(body1->getCollisionShape()));
        if (!m_manifold) {
            const btCollisionObject* a = body0->getCollisionObject();
            const btCollisionObject* b = body1->getCollisionObject();
            auto& dispatcher = static_cast<CBulletDispatcher&>(*m_dispatcher);
            PointList points(dispatcher, a, b);
            detector.getClosestPoints(input, points, info.m_debugDraw);
            if (!points.kept) {
                return;
            }
            m_manifold = dispatcher.getNewManifold(a, b);
            result->setPersistentManifold(m_manifold);
            if (points.count <= PointList::kCapacity) {
                // The detector's calls, as it would have made them on the manifold's result.
                for (int i = 0; i < points.count; ++i) {
                    result->addContactPoint(points.normals[i], points.places[i], points.depths[i]);
                }
            } else {
                detector.getClosestPoints(input, *result, info.m_debugDraw);
            }
        } else {
            result->setPersistentManifold(m_manifold);
            detector.getClosestPoints(input, *result, info.m_debugDraw);
        }
        result->refreshContactPoints();
    }

    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override
    {
        return 1.0;
    }

    void getAllContactManifolds(btManifoldArray& manifolds) override
    {
        if (m_manifold) {
            manifolds.push_back(m_manifold);
        }
    }

private:
    // The points the detector finds for a pair without a manifold, and whether a manifold would
    // keep one of them.
    struct PointList final : btDiscreteCollisionDetectorInterface::Result {
        static constexpr int kCapacity = 8;
        PointList(const CBulletDispatcher& dispatcher, const btCollisionObject* a, const btCollisionObject* b)
            : dispatcher(dispatcher), a(a), b(b)
        {
        }
        void setShapeIdentifiersA(int, int) override {}
        void setShapeIdentifiersB(int, int) override {}
        void addContactPoint(const btVector3& normal, const btVector3& place, btScalar depth) override
        {
            // The threshold only once there is a point: most pairs of a crowd never have one.
            if (count == 0)
                breaking = dispatcher.GetBreakingThreshold(a, b);
            kept = kept || depth <= breaking;
            if (count < kCapacity) {
                normals[count] = normal;
                places[count] = place;
                depths[count] = depth;
            }
            ++count;
        }

        const CBulletDispatcher& dispatcher;
        const btCollisionObject* a;
        const btCollisionObject* b;
        btScalar breaking = 0;
        bool kept = false;
        int count = 0;
        btVector3 normals[kCapacity];
        btVector3 places[kCapacity];
        btScalar depths[kCapacity];
    };

    btPersistentManifold* m_manifold = nullptr;
    const bool m_collides;
    const bool m_smallerSecond;
};

const btCompoundShape* compound_of(const btCollisionObject* body)
{
    const btCollisionShape* shape = body->getCollisionShape();
    return shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE ? static_cast<const btCompoundShape*>(shape) : nullptr;
}

int piece_count(const btCollisionObject* body)
{
    const btCompoundShape* compound = compound_of(body);
    return compound ? compound->getNumChildShapes() : 1;
}

// The pieces of a compound whose boxes overlap `box` (in the compound's frame): those Bullet's
// compound algorithm makes a contact algorithm for. Counted up to `most` and no further, so the
// count costs what the pair may make, whatever it asks for.
int count_pieces(const btCompoundShape& compound, const btDbvtVolume& box, int most)
{
    const btDbvt* tree = compound.getDynamicAabbTree();
    if (!tree) {
        int count = 0;
        for (int i = 0; i < compound.getNumChildShapes() && count < most; ++i) {
            btVector3 lo, hi;
            compound.getChildShape(i)->getAabb(compound.getChildTransform(i), lo, hi);
            count += Intersect(box, btDbvtVolume::FromMM(lo, hi)) ? 1 : 0;
        }
        return count;
    }
    int count = 0;
    std::vector<const btDbvtNode*> stack;
    if (tree->m_root)
        stack.push_back(tree->m_root);
    while (!stack.empty() && count < most) {
        const btDbvtNode* node = stack.back();
        stack.pop_back();
        if (!Intersect(node->volume, box))
            continue;
        if (node->isleaf()) {
            ++count;
        } else {
            stack.push_back(node->childs[0]);
            stack.push_back(node->childs[1]);
        }
    }
    return count;
}

// The pairs of pieces of two compounds whose boxes overlap, the second's boxes taken into the
// first's frame (Bullet's compound-compound algorithm walks the two trees the same way), counted
// up to `most`.
int count_piece_pairs(const btCompoundShape& a, const btCompoundShape& b, const btTransform& bInA, int most)
{
    const btDbvt* ta = a.getDynamicAabbTree();
    const btDbvt* tb = b.getDynamicAabbTree();
    if (!ta || !tb || !ta->m_root || !tb->m_root) {
        // Without trees (not the kit's compounds): every piece of one with every piece of the other.
        return int(std::min<long long>(most, (long long)a.getNumChildShapes() * b.getNumChildShapes()));
    }
    const auto moved = [&bInA](const btDbvtNode* node) {
        btVector3 lo, hi;
        btTransformAabb(node->volume.Mins(), node->volume.Maxs(), 0.0, bInA, lo, hi);
        return btDbvtVolume::FromMM(lo, hi);
    };
    int count = 0;
    std::vector<std::pair<const btDbvtNode*, const btDbvtNode*>> stack{{ta->m_root, tb->m_root}};
    while (!stack.empty() && count < most) {
        const auto [na, nb] = stack.back();
        stack.pop_back();
        if (!Intersect(na->volume, moved(nb)))
            continue;
        if (na->isleaf() && nb->isleaf()) {
            ++count;
        } else if (nb->isleaf() ||
                   (na->isinternal() && na->volume.Lengths().length2() >= nb->volume.Lengths().length2())) {
            stack.push_back({na->childs[0], nb});
            stack.push_back({na->childs[1], nb});
        } else {
            stack.push_back({na, nb->childs[0]});
            stack.push_back({na, nb->childs[1]});
        }
    }
    return count;
}

}  // namespace

bool CBulletDispatcher::AffordPlaces(const btBroadphasePair& pair)
{
    const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    const btCompoundShape* ca = compound_of(a);
    const btCompoundShape* cb = compound_of(b);
    if (!ca && !cb) {
        return true;
    }
    // Only pairs whose narrow phase runs make contacts.
    if (!a->hasContactResponse() || !b->hasContactResponse() || !needsCollision(a, b)) {
        return true;
    }
    const int pieces = std::max(piece_count(a), piece_count(b));
    // A pair may also make no more than what is left of the limit for all contacts, counted
    // before its own are made (those it holds from earlier steps count as left to it): checked
    // after the pair, one pair of two large bodies made millions of them first.
    long long left = (long long)m_manifoldLimit - m_manifoldsPtr.size();
    if (pair.m_algorithm) {
        m_pairManifolds.resize(0);
        pair.m_algorithm->getAllContactManifolds(m_pairManifolds);
        left += m_pairManifolds.size();
    }
    const long long ownLimit = (long long)kContactsPerPiece * pieces;
    const int limit = static_cast<int>(std::clamp<long long>(std::min(ownLimit, left), 0, 1 << 30));
    int places = 0;
    if (ca && cb) {
        places = count_piece_pairs(*ca, *cb, a->getWorldTransform().inverse() * b->getWorldTransform(), limit + 1);
    } else {
        const btCompoundShape& compound = ca ? *ca : *cb;
        const btCollisionObject* whole = ca ? b : a;
        const btCollisionObject* owner = ca ? a : b;
        btVector3 lo, hi;
        whole->getCollisionShape()->getAabb(owner->getWorldTransform().inverse() * whole->getWorldTransform(), lo, hi);
        places = count_pieces(compound, btDbvtVolume::FromMM(lo, hi), limit + 1);
    }
    if (places <= limit) {
        return true;
    }
    // Past the pair's own share it is the pair's fault; past what is left of all contacts, the
    // scene's.
    m_placesLimit = ownLimit <= left ? limit : 0;
    m_placesPieces = ownLimit <= left ? pieces : 0;
    return false;
}

CBulletDispatcher::CBulletDispatcher(btCollisionConfiguration* configuration) : btCollisionDispatcher(configuration)
{
    registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &m_boxBoxCreate);
    registerCollisionCreateFunc(CONVEX_HULL_SHAPE_PROXYTYPE, CONVEX_HULL_SHAPE_PROXYTYPE, &m_hullCreate);
    registerCollisionCreateFunc(CONVEX_HULL_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &m_hullCreate);
    registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, CONVEX_HULL_SHAPE_PROXYTYPE, &m_hullCreate);
}

btCollisionAlgorithm* CBulletDispatcher::BoxBoxCreateFunc::CreateCollisionAlgorithm(
    btCollisionAlgorithmConstructionInfo& info, const btCollisionObjectWrapper* body0,
    const btCollisionObjectWrapper* body1)
{
    void* place = info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(BoxBoxAlgorithm));
    return new (place) BoxBoxAlgorithm(info, body0, body1);
}

void CBulletDispatcher::dispatchAllCollisionPairs(btOverlappingPairCache* pairCache, const btDispatcherInfo& info,
                                                  btDispatcher* dispatcher)
{
    // Pairs refused at their limit stop the simulation after this step: a narrow phase of the
    // pairs kept would only make their manifolds.
    if (const auto* own = dynamic_cast<const CBulletPairCache*>(pairCache); own && own->HasOverflowed()) {
        return;
    }
    if (info.m_deterministicOverlappingPairs) {
        btCollisionDispatcher::dispatchAllCollisionPairs(pairCache, info, dispatcher);
        m_overflowed = m_overflowed || getNumManifolds() > m_manifoldLimit;
        return;
    }
    // How far ahead the proxies of a pair, and then their bodies, are asked for.
    constexpr int kProxiesAhead = 16;
    constexpr int kBodiesAhead = 8;
    const auto ask_for_body = [](const btBroadphaseProxy* proxy) {
        const char* body = static_cast<const char*>(proxy->m_clientObject);
        for (std::size_t offset = 0; offset < sizeof(btCollisionObject); offset += 64) {
            __builtin_prefetch(body + offset);
        }
    };
    btBroadphasePairArray& pairs = pairCache->getOverlappingPairArray();
    btNearCallback nearCallback = getNearCallback();
    // The callback changes no pairs; the count is read again all the same, as Bullet's pass does.
    for (int i = 0; i < pairs.size(); ++i) {
        if (i + kProxiesAhead < pairs.size()) {
            __builtin_prefetch(pairs[i + kProxiesAhead].m_pProxy0);
            __builtin_prefetch(pairs[i + kProxiesAhead].m_pProxy1);
        }
        if (i + kBodiesAhead < pairs.size()) {
            const btBroadphasePair& ahead = pairs[i + kBodiesAhead];
            ask_for_body(ahead.m_pProxy0);
            ask_for_body(ahead.m_pProxy1);
            __builtin_prefetch(ahead.m_algorithm);
        }
        if (!AffordPlaces(pairs[i])) {
            m_overflowed = true;
            return;
        }
        nearCallback(pairs[i], *this, info);
        if (m_manifoldsPtr.size() > m_manifoldLimit) {
            m_overflowed = true;
            return;
        }
    }
}

btScalar CBulletDispatcher::GetBreakingThreshold(const btCollisionObject* body0, const btCollisionObject* body1) const
{
    // The threshold as Bullet's own dispatcher sets it.
    return (getDispatcherFlags() & CD_USE_RELATIVE_CONTACT_BREAKING_THRESHOLD) != 0
               ? btMin(body0->getCollisionShape()->getContactBreakingThreshold(gContactBreakingThreshold),
                       body1->getCollisionShape()->getContactBreakingThreshold(gContactBreakingThreshold))
               : gContactBreakingThreshold;
}

CBulletDispatcher::~CBulletDispatcher() = default;

btPersistentManifold* CBulletDispatcher::getNewManifold(const btCollisionObject* body0, const btCollisionObject* body1)
{
    const btScalar breaking = GetBreakingThreshold(body0, body1);
    const btScalar processing = btMin(body0->getContactProcessingThreshold(), body1->getContactProcessingThreshold());
    Place* place = nullptr;
    if (!m_free.empty()) {
        place = m_free.back();
        m_free.pop_back();
    } else {
        if (m_usedInLastBlock == m_lastBlockSize) {
            // Left uninitialised: each place is constructed when it is handed out.
            const std::size_t count =
                m_blocks.size() < kSmallBlocks ? kBlockManifolds : kLargeBlockBytes / sizeof(Place);
            // Room for every place to come back, made now: places come back from the collision
            // algorithms' destructors, which must not ask for memory (on a failure path there
            // may be none, and a destructor cannot say so).
            m_free.reserve(m_places + count);
            m_blocks.push_back(std::unique_ptr<Place[]>(new Place[count]));
            if (count != kBlockManifolds) {
                memory_advise_huge(m_blocks.back().get(), count * sizeof(Place));
            }
            m_places += count;
            m_lastBlockSize = count;
            m_usedInLastBlock = 0;
        }
        place = &m_blocks.back()[m_usedInLastBlock++];
    }
    auto* manifold = new (place->bytes) btPersistentManifold(body0, body1, 0, breaking, processing);
    manifold->m_index1a = m_manifoldsPtr.size();
    m_manifoldsPtr.push_back(manifold);
    return manifold;
}

void CBulletDispatcher::ReleaseEmptyBlocks()
{
    if (m_tearingDown || m_manifoldsPtr.size() != 0) {
        return;
    }
    m_free.clear();
    m_blocks.clear();
    m_places = 0;
    m_lastBlockSize = 0;
    m_usedInLastBlock = 0;
}

void CBulletDispatcher::BeginTeardown()
{
    m_tearingDown = true;
    m_manifoldsPtr.resize(0);
}

void CBulletDispatcher::releaseManifold(btPersistentManifold* manifold)
{
    if (m_tearingDown) {
        return;
    }
    clearManifold(manifold);
    // The manifold's slot in the list is filled by the last one.
    const int slot = manifold->m_index1a;
    m_manifoldsPtr.swap(slot, m_manifoldsPtr.size() - 1);
    m_manifoldsPtr[slot]->m_index1a = slot;
    m_manifoldsPtr.pop_back();
    manifold->~btPersistentManifold();
    m_free.push_back(reinterpret_cast<Place*>(manifold));
}
