#include "platform/physics/BulletCompoundShape.h"

#include <BulletCollision/BroadphaseCollision/btDbvt.h>

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace {

// Bullet's own threshold below which the top-down build joins leaves bottom-up.
constexpr int kBottomUpBelow = 128;

// The places 0 .. count - 1 in the order a balanced tree over them is walked level by level (the
// middle, then the middles of both halves, and so on): leaves inserted at these places each walk
// a tree about as deep as a balanced one.
std::vector<std::size_t> balanced_places(std::size_t count)
{
    std::vector<std::size_t> place;
    place.reserve(count);
    std::vector<std::pair<std::size_t, std::size_t>> ranges{{0, count}};
    for (std::size_t next = 0; next < ranges.size(); ++next) {
        const auto [begin, end] = ranges[next];
        if (begin < end) {
            const std::size_t middle = begin + (end - begin) / 2;
            place.push_back(middle);
            ranges.emplace_back(begin, middle);
            ranges.emplace_back(middle + 1, end);
        }
    }
    return place;
}

int depth_below(const btDbvtNode* node)
{
    int deepest = 0;
    std::vector<std::pair<const btDbvtNode*, int>> stack{{node, 1}};
    while (!stack.empty()) {
        const auto [n, depth] = stack.back();
        stack.pop_back();
        deepest = std::max(deepest, depth);
        if (n->isinternal()) {
            stack.emplace_back(n->childs[0], depth + 1);
            stack.emplace_back(n->childs[1], depth + 1);
        }
    }
    return deepest;
}

}  // namespace

CBulletCompoundShape::CBulletCompoundShape(int pieces) : btCompoundShape(false, pieces) {}

void CBulletCompoundShape::BuildTree()
{
    if (m_dynamicAabbTree) {
        m_dynamicAabbTree->~btDbvt();
        btAlignedFree(m_dynamicAabbTree);
        m_dynamicAabbTree = nullptr;
    }
    // Allocated as Bullet's compound allocates it, which frees it the same way.
    void* memory = btAlignedAlloc(sizeof(btDbvt), 16);
    m_dynamicAabbTree = new (memory) btDbvt();
    const int count = m_children.size();
    const std::vector<std::size_t> place = balanced_places(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const btVector3 at(static_cast<btScalar>(place[static_cast<std::size_t>(i)]), 0, 0);
        m_children[i].m_node = m_dynamicAabbTree->insert(btDbvtVolume::FromCR(at, 0.25),
                                                          reinterpret_cast<void*>(static_cast<std::size_t>(i)));
    }
    for (int i = 0; i < count; ++i) {
        btCompoundShapeChild& child = m_children[i];
        btVector3 lo, hi;
        child.m_childShape->getAabb(child.m_transform, lo, hi);
        child.m_node->volume = btDbvtVolume::FromMM(lo, hi);
    }
    m_dynamicAabbTree->optimizeTopDown(kBottomUpBelow);
}

int CBulletCompoundShape::GetTreeDepth() const
{
    return m_dynamicAabbTree && m_dynamicAabbTree->m_root ? depth_below(m_dynamicAabbTree->m_root) : 0;
}
