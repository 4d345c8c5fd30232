#include "platform/physics/BulletBroadphase.h"

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Where a proxy is: made or moved since the last pair search or in the interval before it (the
// two moving stages take turns), in the fixed tree, or in no tree at all.
constexpr int kFixed = 2;
constexpr int kIdle = 3;

// A share of the pairs (in percent) that each pair search after a change checks for parted leaves.
constexpr int kCheckedShare = 10;

// The smallest leaf size at which the top-down build stops splitting and pairs leaves by size.
constexpr int kBottomUpBelow = 4;

btDbvtVolume entering_leaf(const btVector3& aabbMin, const btVector3& aabbMax)
{
    // The margin Bullet gives a leaf when it first moves: entered with the bare box, every body
    // that moved at all in the first step (everything falling) was taken out of the tree, put
    // back and searched again, which made the first step of a large scene grow much faster than
    // the scene.
    const btVector3 margin(gDbvtMargin, gDbvtMargin, gDbvtMargin);
    return btDbvtVolume::FromMM(aabbMin - margin, aabbMax + margin);
}

}  // namespace

struct CBulletBroadphase::Proxy final : btBroadphaseProxy {
    using btBroadphaseProxy::btBroadphaseProxy;

    btDbvtNode* leaf = nullptr;  // null while idle, or made in a bulk entry not yet ended
    int stage = kIdle;
    Proxy* newer = nullptr;      // neighbours in its list of touched proxies
    Proxy* older = nullptr;
    std::size_t slot = 0;        // in the broad phase's list of proxies
};

// Tells the broad phase of every two leaves that a walk finds overlapping, and which proxy the
// walk searches for, if one.
class CBulletBroadphase::PairFinder final : public btDbvt::ICollide {
public:
    explicit PairFinder(CBulletBroadphase& broadphase, const Proxy* searched = nullptr)
        : m_broadphase(broadphase), m_searched(searched)
    {
    }

    using btDbvt::ICollide::Process;
    void Process(const btDbvtNode* a, const btDbvtNode* b) override
    {
        if (a != b) {
            m_broadphase.Meet(a, b, m_searched);
        }
    }
    // A walk of a tree against the searched proxy's volume.
    void Process(const btDbvtNode* node) override { Process(node, m_searched->leaf); }

private:
    CBulletBroadphase& m_broadphase;
    const Proxy* m_searched;
};

CBulletBroadphase::CBulletBroadphase() : m_pairs(std::make_unique<CBulletPairCache>()) {}

CBulletBroadphase::~CBulletBroadphase() = default;

CBulletBroadphase::Proxy& CBulletBroadphase::Own(btBroadphaseProxy* proxy) const
{
    return *static_cast<Proxy*>(proxy);
}

void CBulletBroadphase::Meet(const btDbvtNode* a, const btDbvtNode* b, const Proxy* searched)
{
    Proxy* first = static_cast<Proxy*>(a->data);
    Proxy* second = static_cast<Proxy*>(b->data);
    ++m_found;
    // A pair the cache holds already is left as it is (adding it again finds it and changes
    // nothing); the searched proxy's own partners tell most of them.
    if (searched && m_pairs->IsKnownPartner(searched, searched == first ? second : first)) {
        return;
    }
    // The cache keeps a pair once, whichever way round it is met, and only if the filters agree.
    m_pairs->addOverlappingPair(first, second);
}

void CBulletBroadphase::Search(const btDbvt& tree, const Proxy& proxy)
{
    // Bullet's walk of a tree against one leaf (collideTTpersistentStack), which meets the leaves
    // in this order: depth first, the second child before the first. Both children of a node
    // that overlaps are read next, so both are asked for at once; in a tree larger than the
    // cache, the walk otherwise waited for one node after the other.
    const btDbvtNode* leaf = proxy.leaf;
    if (!tree.m_root) {
        return;
    }
    const btDbvtVolume volume = leaf->volume;
    m_searchStack.clear();
    m_searchStack.push_back(tree.m_root);
    while (!m_searchStack.empty() && !m_pairs->HasOverflowed()) {
        const btDbvtNode* node = m_searchStack.back();
        m_searchStack.pop_back();
        if (node == leaf || !Intersect(node->volume, volume)) {
            continue;
        }
        if (node->isinternal()) {
            __builtin_prefetch(node->childs[0]);
            __builtin_prefetch(node->childs[1]);
            m_searchStack.push_back(node->childs[0]);
            m_searchStack.push_back(node->childs[1]);
        } else {
            Meet(node, leaf, &proxy);
        }
    }
}

void CBulletBroadphase::SearchAll(const btDbvtNode* root0, const btDbvtNode* root1)
{
    // Bullet's walk of two trees against each other (collideTTpersistentStack), in its order,
    // written out so that it ends once the pair cache is full: a crowd heaped in one place meets
    // itself n^2/2 times, and a walk that went on would take hours for a large one.
    if (!root0 || !root1) {
        return;
    }
    m_walkStack.clear();
    m_walkStack.emplace_back(root0, root1);
    while (!m_walkStack.empty() && !m_pairs->HasOverflowed()) {
        const auto [a, b] = m_walkStack.back();
        m_walkStack.pop_back();
        if (a == b) {
            if (a->isinternal()) {
                m_walkStack.emplace_back(a->childs[0], a->childs[0]);
                m_walkStack.emplace_back(a->childs[1], a->childs[1]);
                m_walkStack.emplace_back(a->childs[0], a->childs[1]);
            }
        } else if (Intersect(a->volume, b->volume)) {
            if (a->isinternal() && b->isinternal()) {
                m_walkStack.emplace_back(a->childs[0], b->childs[0]);
                m_walkStack.emplace_back(a->childs[1], b->childs[0]);
                m_walkStack.emplace_back(a->childs[0], b->childs[1]);
                m_walkStack.emplace_back(a->childs[1], b->childs[1]);
            } else if (a->isinternal()) {
                m_walkStack.emplace_back(a->childs[0], b);
                m_walkStack.emplace_back(a->childs[1], b);
            } else if (b->isinternal()) {
                m_walkStack.emplace_back(a, b->childs[0]);
                m_walkStack.emplace_back(a, b->childs[1]);
            } else {
                Meet(a, b, nullptr);
            }
        }
    }
}

void CBulletBroadphase::Touch(Proxy& proxy)
{
    Untouch(proxy);
    proxy.stage = m_stage;
    Proxy*& latest = m_touched[m_stage];
    proxy.older = latest;
    if (latest) {
        latest->newer = &proxy;
    }
    latest = &proxy;
}

void CBulletBroadphase::Untouch(Proxy& proxy)
{
    if (proxy.stage != 0 && proxy.stage != 1) {
        return;
    }
    if (proxy.newer) {
        proxy.newer->older = proxy.older;
    } else {
        m_touched[proxy.stage] = proxy.older;
    }
    if (proxy.older) {
        proxy.older->newer = proxy.newer;
    }
    proxy.newer = nullptr;
    proxy.older = nullptr;
}

btBroadphaseProxy* CBulletBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax,
                                                  int /*shapeType*/, void* userPtr, int collisionFilterGroup,
                                                  int collisionFilterMask, btDispatcher* /*dispatcher*/)
{
    auto owned = std::make_unique<Proxy>(aabbMin, aabbMax, userPtr, collisionFilterGroup, collisionFilterMask);
    Proxy& proxy = *owned;
    proxy.slot = m_proxies.size();
    m_proxies.push_back(std::move(owned));
    const int nextId = std::exchange(m_nextId, 0);
    if (collisionFilterGroup == 0 || collisionFilterMask == 0) {
        proxy.m_uniqueId = 0;
        return &proxy;
    }
    proxy.m_uniqueId = nextId > 0 ? nextId : m_lastId + 1;
    m_lastId = std::max(m_lastId, proxy.m_uniqueId);
    Touch(proxy);
    if (m_bulk) {
        m_entering.push_back(&proxy);
        return &proxy;
    }
    const btDbvtVolume volume = entering_leaf(aabbMin, aabbMax);
    proxy.leaf = m_moving.insert(volume, &proxy);
    ++m_movingCount;
    if (!m_searchAll && !m_pairs->HasOverflowed()) {
        PairFinder finder(*this, &proxy);
        m_moving.collideTV(m_moving.m_root, volume, finder);
        m_fixed.collideTV(m_fixed.m_root, volume, finder);
    }
    return &proxy;
}

void CBulletBroadphase::BeginBulkEntry()
{
    m_bulk = true;
}

void CBulletBroadphase::EndBulkEntry()
{
    m_bulk = false;
    if (m_entering.empty()) {
        return;
    }
    // Bullet's tree puts each leaf it is given next to the nearest it holds, so a crowd made row
    // by row, inserted with its boxes in that order, grows a chain that every later insertion
    // walks (419 levels at 32,000 boxes); inserted in another order, the leaves lie in memory
    // far from their neighbours in space, and the top-down build and every later step pay for
    // it. So the leaves go in in the order the bodies were made, each first with a stand-in box
    // on a line past the tree, placed as a balanced tree is walked level by level (the middle of
    // the line, then the middles of both halves, and so on): each insertion walks a tree about
    // as deep as a balanced one. Then each leaf takes its real box, and the top-down build, which
    // makes the tree's inner boxes afresh from its leaves, gives the tree its shape.
    const std::size_t count = m_entering.size();
    std::vector<std::size_t> place(count);
    std::vector<std::pair<std::size_t, std::size_t>> ranges{{0, count}};
    std::size_t placed = 0;
    for (std::size_t next = 0; next < ranges.size(); ++next) {
        const auto [begin, end] = ranges[next];
        if (begin < end) {
            const std::size_t middle = begin + (end - begin) / 2;
            place[placed++] = middle;
            ranges.emplace_back(begin, middle);
            ranges.emplace_back(middle + 1, end);
        }
    }
    const btScalar past = m_moving.m_root ? m_moving.m_root->volume.Maxs().x() + 1 : 0;
    for (std::size_t i = 0; i < count; ++i) {
        const btVector3 at(past + static_cast<btScalar>(place[i]), 0, 0);
        m_entering[i]->leaf = m_moving.insert(btDbvtVolume::FromCR(at, 0.25), m_entering[i]);
    }
    for (Proxy* proxy : m_entering) {
        proxy->leaf->volume = entering_leaf(proxy->m_aabbMin, proxy->m_aabbMax);
    }
    m_movingCount += static_cast<int>(m_entering.size());
    m_entering.clear();
    m_moving.optimizeTopDown(kBottomUpBelow);
    // No search was made for the new proxies: the next pair search walks the trees.
    m_searchAll = true;
}

void CBulletBroadphase::destroyProxy(btBroadphaseProxy* absProxy, btDispatcher* dispatcher)
{
    Proxy& proxy = Own(absProxy);
    if (proxy.stage != kIdle) {
        if (!proxy.leaf) {
            m_entering.erase(std::find(m_entering.begin(), m_entering.end(), &proxy));
        } else if (proxy.stage == kFixed) {
            m_fixed.remove(proxy.leaf);
            --m_fixedCount;
        } else {
            m_moving.remove(proxy.leaf);
            --m_movingCount;
        }
        Untouch(proxy);
        m_pairs->removeOverlappingPairsContainingProxy(&proxy, dispatcher);
        m_checkDue = true;
    }
    const std::size_t slot = proxy.slot;
    m_proxies[slot] = std::move(m_proxies.back());
    m_proxies[slot]->slot = slot;
    m_proxies.pop_back();
}

void CBulletBroadphase::setAabb(btBroadphaseProxy* absProxy, const btVector3& aabbMin, const btVector3& aabbMax,
                                btDispatcher* /*dispatcher*/)
{
    Proxy& proxy = Own(absProxy);
    if (!proxy.leaf) {
        // Idle, or entering with a bulk entry that has not ended: its leaf is made from this box.
        proxy.m_aabbMin = aabbMin;
        proxy.m_aabbMax = aabbMax;
        return;
    }
    btDbvtVolume volume = btDbvtVolume::FromMM(aabbMin, aabbMax);
    bool search = false;
    if (proxy.stage == kFixed) {
        // Moving again: back into the moving tree with its bare box.
        m_fixed.remove(proxy.leaf);
        --m_fixedCount;
        proxy.leaf = m_moving.insert(volume, &proxy);
        ++m_movingCount;
        search = true;
    } else if (Intersect(proxy.leaf->volume, volume)) {
        // Moved a little: the leaf grows by the margin only when the box leaves it.
        search = m_moving.update(proxy.leaf, volume, gDbvtMargin);
    } else {
        // Moved far: the leaf takes the bare box.
        m_moving.update(proxy.leaf, volume);
        search = true;
    }
    proxy.m_aabbMin = aabbMin;
    proxy.m_aabbMax = aabbMax;
    Touch(proxy);
    if (search) {
        m_checkDue = true;
        if (!m_searchAll && !m_pairs->HasOverflowed()) {
            Search(m_fixed, proxy);
            Search(m_moving, proxy);
        }
    }
}

void CBulletBroadphase::getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const
{
    aabbMin = proxy->m_aabbMin;
    aabbMax = proxy->m_aabbMax;
}

void CBulletBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& rayCallback,
                                const btVector3& aabbMin, const btVector3& aabbMax)
{
    struct Visitor final : btDbvt::ICollide {
        explicit Visitor(btBroadphaseRayCallback& callback) : callback(callback) {}
        using btDbvt::ICollide::Process;
        void Process(const btDbvtNode* leaf) override { callback.process(static_cast<Proxy*>(leaf->data)); }
        btBroadphaseRayCallback& callback;
    } visitor(rayCallback);
    for (const btDbvt* tree : {&m_moving, &m_fixed}) {
        tree->rayTestInternal(tree->m_root, rayFrom, rayTo, rayCallback.m_rayDirectionInverse, rayCallback.m_signs,
                              rayCallback.m_lambda_max, aabbMin, aabbMax, m_rayStack, visitor);
    }
}

void CBulletBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax, btBroadphaseAabbCallback& callback)
{
    struct Visitor final : btDbvt::ICollide {
        explicit Visitor(btBroadphaseAabbCallback& callback) : callback(callback) {}
        using btDbvt::ICollide::Process;
        void Process(const btDbvtNode* leaf) override { callback.process(static_cast<Proxy*>(leaf->data)); }
        btBroadphaseAabbCallback& callback;
    } visitor(callback);
    const btDbvtVolume bounds = btDbvtVolume::FromMM(aabbMin, aabbMax);
    m_moving.collideTV(m_moving.m_root, bounds, visitor);
    m_fixed.collideTV(m_fixed.m_root, bounds, visitor);
}

void CBulletBroadphase::FixUntouched()
{
    // The stages take turns: the list that becomes current holds the proxies touched last
    // before the previous search, which have stood still since.
    m_stage = 1 - m_stage;
    Proxy* proxy = m_touched[m_stage];
    if (!proxy) {
        return;
    }
    m_touched[m_stage] = nullptr;
    while (proxy) {
        Proxy* older = proxy->older;
        proxy->newer = nullptr;
        proxy->older = nullptr;
        m_moving.remove(proxy->leaf);
        --m_movingCount;
        proxy->leaf = m_fixed.insert(btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax), proxy);
        ++m_fixedCount;
        proxy->stage = kFixed;
        proxy = older;
    }
    // The fixed tree was built leaf by leaf: the next searches reinsert a few of its leaves each.
    m_fixedToTidy = m_fixedCount;
    m_checkDue = true;
}

void CBulletBroadphase::DropParted(btDispatcher* dispatcher)
{
    btBroadphasePairArray& pairs = m_pairs->getOverlappingPairArray();
    if (pairs.size() == 0) {
        return;
    }
    int count = std::min(pairs.size(), std::max(m_found, pairs.size() * kCheckedShare / 100));
    for (int i = 0; i < count; ++i) {
        const btBroadphasePair& pair = pairs[(m_checkFrom + i) % pairs.size()];
        Proxy* a = static_cast<Proxy*>(pair.m_pProxy0);
        Proxy* b = static_cast<Proxy*>(pair.m_pProxy1);
        if (!Intersect(a->leaf->volume, b->leaf->volume)) {
            // The cache's last pair takes this place, to be checked next.
            m_pairs->removeOverlappingPair(a, b, dispatcher);
            --count;
            --i;
        }
    }
    m_checkFrom = pairs.size() > 0 ? (m_checkFrom + count) % pairs.size() : 0;
}

void CBulletBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher)
{
    // Each search reinserts one moving leaf where it now fits best, and a hundredth of the fixed
    // ones while the fixed tree has changed.
    m_moving.optimizeIncremental(1);
    if (m_fixedToTidy > 0) {
        const int passes = 1 + m_fixedCount / 100;
        m_fixed.optimizeIncremental(passes);
        m_fixedToTidy = std::max(0, m_fixedToTidy - passes);
    }
    FixUntouched();
    if (m_searchAll) {
        SearchAll(m_moving.m_root, m_fixed.m_root);
        SearchAll(m_moving.m_root, m_moving.m_root);
        m_searchAll = false;
    }
    if (m_checkDue) {
        DropParted(dispatcher);
    }
    m_found = 1;
    m_checkDue = false;
}

btOverlappingPairCache* CBulletBroadphase::getOverlappingPairCache()
{
    return m_pairs.get();
}

const btOverlappingPairCache* CBulletBroadphase::getOverlappingPairCache() const
{
    return m_pairs.get();
}

void CBulletBroadphase::getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const
{
    btDbvtVolume bounds;
    if (m_moving.m_root && m_fixed.m_root) {
        Merge(m_moving.m_root->volume, m_fixed.m_root->volume, bounds);
    } else if (m_moving.m_root) {
        bounds = m_moving.m_root->volume;
    } else if (m_fixed.m_root) {
        bounds = m_fixed.m_root->volume;
    } else {
        bounds = btDbvtVolume::FromCR(btVector3(0, 0, 0), 0);
    }
    aabbMin = bounds.Mins();
    aabbMax = bounds.Maxs();
}

void CBulletBroadphase::resetPool(btDispatcher* /*dispatcher*/)
{
    // Only an empty broad phase starts afresh, numbering its proxies from one again.
    if (m_movingCount + m_fixedCount > 0 || !m_entering.empty()) {
        return;
    }
    m_moving.clear();
    m_fixed.clear();
    m_touched[0] = nullptr;
    m_touched[1] = nullptr;
    m_stage = 0;
    m_lastId = 0;
    m_nextId = 0;
    m_fixedToTidy = 0;
    m_found = 1;
    m_checkFrom = 0;
    m_checkDue = true;
    m_searchAll = false;
}
