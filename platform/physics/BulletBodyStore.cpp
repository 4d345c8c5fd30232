#include "platform/physics/BulletBodyStore.h"

#include <cassert>
#include <new>

CBulletBodyStore::~CBulletBodyStore()
{
    // Bodies hold the place they were made in: none may be left.
    assert(m_live == 0);
}

CBulletBodyStore::Ptr CBulletBodyStore::Make(const btRigidBody::btRigidBodyConstructionInfo& info)
{
    Place* place = nullptr;
    if (!m_free.empty()) {
        place = m_free.back();
        m_free.pop_back();
    } else {
        if (m_usedInLastBlock == kBlockBodies) {
            // Left uninitialised: each place is constructed when it is handed out.
            m_blocks.push_back(std::unique_ptr<Place[]>(new Place[kBlockBodies]));
            m_usedInLastBlock = 0;
        }
        place = &m_blocks.back()[m_usedInLastBlock++];
    }
    btRigidBody* body;
    try {
        body = new (place->bytes) btRigidBody(info);
    } catch (...) {
        m_free.push_back(place);
        throw;
    }
    ++m_live;
    return Ptr(body, Release{this});
}

void CBulletBodyStore::Free(btRigidBody* body)
{
    body->~btRigidBody();
    m_free.push_back(reinterpret_cast<Place*>(body));
    --m_live;
}

void CBulletBodyStore::Release::operator()(btRigidBody* body) const
{
    if (body && store)
        store->Free(body);
}
