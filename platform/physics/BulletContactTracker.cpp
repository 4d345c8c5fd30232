#include "platform/physics/BulletContactTracker.h"

#include <BulletCollision/BroadphaseCollision/btDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

#include <algorithm>
#include <iterator>

#include "platform/physics/BulletBody.h"
#include "platform/physics/BulletKitSettings.h"

namespace {

CBulletBody* body_of(const btCollisionObject* object)
{
    return object ? static_cast<CBulletBody*>(object->getUserPointer()) : nullptr;
}

// What the last step left between two bodies.
struct Closeness {
    double nearest = 0.0;  // the smallest distance of a contact point
    bool pushed = false;   // the solver pushed them apart at some point
};

Closeness closeness(const btPersistentManifold& manifold)
{
    Closeness c;
    c.nearest = manifold.getContactPoint(0).getDistance();
    for (int i = 0; i < manifold.getNumContacts(); ++i) {
        const btManifoldPoint& point = manifold.getContactPoint(i);
        c.nearest = std::min(c.nearest, static_cast<double>(point.getDistance()));
        c.pushed = c.pushed || point.getAppliedImpulse() > 0.0;
    }
    return c;
}

}  // namespace

bool CBulletContactTracker::WasTouching(const BulletBodyPair& pair) const
{
    return std::binary_search(m_touching.begin(), m_touching.end(), pair);
}

void CBulletContactTracker::Update(btDispatcher& dispatcher)
{
    m_found.clear();
    const int manifolds = dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
        const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
        if (manifold->getNumContacts() == 0) {
            continue;
        }
        CBulletBody* a = body_of(manifold->getBody0());
        CBulletBody* b = body_of(manifold->getBody1());
        if (!a || !b || a == b) {
            continue;
        }
        BulletBodyPair pair;
        if (a->GetSerial() < b->GetSerial()) {
            pair = {a->GetSerial(), b->GetSerial(), a, b};
        } else {
            pair = {b->GetSerial(), a->GetSerial(), b, a};
        }
        const Closeness c = closeness(*manifold);
        const double limit = WasTouching(pair) ? kSeparationLength : kBaseLength;
        if (c.pushed || c.nearest <= limit) {
            m_found.push_back(pair);
        }
    }
    // Compound shapes have a manifold per piece.
    std::sort(m_found.begin(), m_found.end());
    m_found.erase(std::unique(m_found.begin(), m_found.end()), m_found.end());

    m_started.clear();
    std::set_difference(m_found.begin(), m_found.end(), m_touching.begin(), m_touching.end(),
                        std::back_inserter(m_started));
    m_touching.swap(m_found);
}

void CBulletContactTracker::Forget(const CBulletBody& body)
{
    auto involves = [&body](const BulletBodyPair& p) { return p.a == &body || p.b == &body; };
    m_touching.erase(std::remove_if(m_touching.begin(), m_touching.end(), involves), m_touching.end());
    for (BulletBodyPair& p : m_started) {
        if (involves(p)) {
            p.a = nullptr;
            p.b = nullptr;
        }
    }
}
