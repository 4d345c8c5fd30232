#include "platform/physics/BulletFlatFaces.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/NarrowPhaseCollision/btPersistentManifold.h>

#include <cmath>

#include "platform/physics/BulletKitSettings.h"

namespace {

// A contact of three points or more that touch, all along one normal: one face lying on another.
bool lies_flat(const btPersistentManifold& manifold)
{
    const int count = manifold.getNumContacts();
    if (count < 3) {
        return false;
    }
    const btVector3& normal = manifold.getContactPoint(0).m_normalWorldOnB;
    static const double sameNormal = std::cos(kFlatFaceTilt);
    int touching = 0;
    for (int p = 0; p < count; ++p) {
        const btManifoldPoint& point = manifold.getContactPoint(p);
        if (point.m_normalWorldOnB.dot(normal) < sameNormal) {
            return false;
        }
        touching += point.getDistance() <= kBaseLength ? 1 : 0;
    }
    return touching >= 3;
}

// The island's index of a body, kept in its companion id for the pass; -1 for a body of another
// island or a fixed one.
int index_of(const btCollisionObject* body, int numBodies)
{
    const int id = body->getCompanionId();
    return id >= 0 && id < numBodies ? id : -1;
}

// Sets every point's normal so that the manifold pushes `body` along `push` (the manifold pushes
// its first body along the normal and its second against it).
void push_along(btPersistentManifold& manifold, const btCollisionObject* body, const btVector3& push)
{
    const btVector3 normal = manifold.getBody0() == body ? push : -push;
    for (int p = 0; p < manifold.getNumContacts(); ++p) {
        manifold.getContactPoint(p).m_normalWorldOnB = normal;
    }
}

}  // namespace

void CBulletFlatFaces::Share(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds,
                             int numManifolds)
{
    if (numBodies == 0 || numManifolds == 0) {
        return;
    }
    for (int i = 0; i < numBodies; ++i) {
        bodies[i]->setCompanionId(i);
    }
    m_references.assign(static_cast<std::size_t>(numBodies), Reference{});
    m_linkCounts.assign(static_cast<std::size_t>(numBodies) + 1, 0);
    m_queue.clear();
    // Bodies lying flat on fixed faces first; the flat contacts between movable bodies counted.
    for (int m = 0; m < numManifolds; ++m) {
        btPersistentManifold& manifold = *manifolds[m];
        if (!lies_flat(manifold)) {
            continue;
        }
        const int a = index_of(manifold.getBody0(), numBodies);
        const int b = index_of(manifold.getBody1(), numBodies);
        if (a >= 0 && b >= 0) {
            ++m_linkCounts[static_cast<std::size_t>(a) + 1];
            ++m_linkCounts[static_cast<std::size_t>(b) + 1];
        } else if (a >= 0 || b >= 0) {
            const int movable = a >= 0 ? a : b;
            Reference& reference = m_references[static_cast<std::size_t>(movable)];
            if (!reference.known) {
                const btVector3& normal = manifold.getContactPoint(0).m_normalWorldOnB;
                reference.normal = (a >= 0 ? normal : -normal).normalized();
                reference.known = true;
                m_queue.push_back(movable);
            }
        }
    }
    if (!m_queue.empty()) {
        // Each body's flat contacts with movable bodies, one list after another.
        for (int i = 0; i < numBodies; ++i) {
            m_linkCounts[static_cast<std::size_t>(i) + 1] += m_linkCounts[static_cast<std::size_t>(i)];
        }
        m_firstLink.assign(m_linkCounts.begin(), m_linkCounts.end());
        m_links.resize(static_cast<std::size_t>(m_linkCounts.back()));
        for (int m = 0; m < numManifolds; ++m) {
            const btPersistentManifold& manifold = *manifolds[m];
            const int a = index_of(manifold.getBody0(), numBodies);
            const int b = index_of(manifold.getBody1(), numBodies);
            if (a < 0 || b < 0 || !lies_flat(manifold)) {
                continue;
            }
            m_links[static_cast<std::size_t>(m_firstLink[static_cast<std::size_t>(a)]++)] = m;
            m_links[static_cast<std::size_t>(m_firstLink[static_cast<std::size_t>(b)]++)] = m;
        }
        // Up the chains, each body once.
        static const double flat = std::cos(kFlatFaceTilt);
        for (std::size_t q = 0; q < m_queue.size(); ++q) {
            const int body = m_queue[q];
            const btVector3 reference = m_references[static_cast<std::size_t>(body)].normal;
            const btCollisionObject* object = bodies[body];
            for (int l = m_linkCounts[static_cast<std::size_t>(body)];
                 l < m_linkCounts[static_cast<std::size_t>(body) + 1]; ++l) {
                btPersistentManifold& manifold = *manifolds[m_links[static_cast<std::size_t>(l)]];
                const btCollisionObject* other = manifold.getBody0() == object ? manifold.getBody1() : manifold.getBody0();
                const int next = index_of(other, numBodies);
                const btVector3& normal = manifold.getContactPoint(0).m_normalWorldOnB;
                // The push on the other body, and whether it is the reference's, up to the tilt.
                const btVector3 push = manifold.getBody0() == other ? normal : -normal;
                const double along = push.dot(reference);
                if (std::fabs(along) < flat) {
                    continue;
                }
                const btVector3 shared = along > 0.0 ? reference : -reference;
                push_along(manifold, other, shared);
                Reference& nextReference = m_references[static_cast<std::size_t>(next)];
                if (!nextReference.known) {
                    nextReference.normal = shared;
                    nextReference.known = true;
                    m_queue.push_back(next);
                }
            }
        }
    }
    for (int i = 0; i < numBodies; ++i) {
        bodies[i]->setCompanionId(-1);
    }
}
