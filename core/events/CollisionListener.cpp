#include "core/events/CollisionListener.h"

#include <cstring>

#include "core/events/CollideEvent.h"
#include "core/EventTarget.h"

CCollisionListener::~CCollisionListener() = default;

void CCollisionListener::OnCollision(const PhysCollision& collision)
{
    if (!m_event || !collision.bodies[0] || !collision.bodies[1])
        return;
    const CSceneElement* owner = m_event->GetOwner();
    const char* ownerName = owner ? owner->GetName() : "";
    // The partner is the body that is not the owner; when neither is, the first one.
    CPhysBody* partner = collision.bodies[0]->GetName() == ownerName ? collision.bodies[1] : collision.bodies[0];
    m_event->OnCollision(partner->GetName().c_str());
}
