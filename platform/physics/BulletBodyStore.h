#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include <BulletDynamics/Dynamics/btRigidBody.h>

// The rigid bodies of one environment, made side by side in blocks. Every step Bullet passes
// over all bodies several times; bodies made one by one among everything else a scene's load
// allocates lie scattered over the whole heap, and a large scene's steps then wait on memory.
// Places given back are reused first. The store must outlive its bodies.
class CBulletBodyStore {
public:
    struct Release {
        CBulletBodyStore* store = nullptr;
        void operator()(btRigidBody* body) const;
    };
    using Ptr = std::unique_ptr<btRigidBody, Release>;

    CBulletBodyStore() = default;
    CBulletBodyStore(const CBulletBodyStore&) = delete;
    CBulletBodyStore& operator=(const CBulletBodyStore&) = delete;
    ~CBulletBodyStore();

    Ptr Make(const btRigidBody::btRigidBodyConstructionInfo& info);
    std::size_t GetLiveCount() const { return m_live; }

private:
    static constexpr std::size_t kBlockBodies = 128;
    struct alignas(alignof(btRigidBody)) Place {
        unsigned char bytes[sizeof(btRigidBody)];
    };
    void Free(btRigidBody* body);

    std::vector<std::unique_ptr<Place[]>> m_blocks;
    std::vector<Place*> m_free;
    std::size_t m_usedInLastBlock = kBlockBodies;
    std::size_t m_live = 0;
};
