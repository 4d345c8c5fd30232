#pragma once

#include "platform/physics/PhysicsKit.h"

class CCollideEvent;

// Hears the collisions of the owner's body inside the simulation step and hands the partner's name
// to its collide event.
class CCollisionListener : public CPhysCollisionListener {
public:
    explicit CCollisionListener(CCollideEvent* event) : m_event(event) {}
    ~CCollisionListener() override;

    void SetOwner(CCollideEvent* event) { m_event = event; }
    void OnCollision(const PhysCollision& collision) override;

private:
    CCollideEvent* m_event; // not owned
};
