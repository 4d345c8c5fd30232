#pragma once

#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>

#include <vector>

#include "platform/physics/BulletRelease.h"

// Bullet's world, with contacts predicted from the motion the step gives the bodies.
//
// Before the solver, Bullet predicts where a fast body will touch something within the step (from
// a sphere swept along its motion) and gives the solver a contact there; after it, it sweeps the
// sphere again along the motion the solver left and, where it touches, stops the body there. The
// prediction takes the body's speed before the step's forces, the sweep after them, so a body
// whose fall crossed the motion threshold within the step got no predicted contact, and the sweep
// stopped it short while it kept the speed of the whole step's fall: an elastic plate 0.2 thick
// let go 1.95 m above the floor stopped 3 cm into its fall instead of 5, sank 2 cm into the floor
// and bounced back 2 cm higher than it fell from. Here the prediction takes the speed the step
// moves the body with (its forces included).
class CBulletWorld final : public btDiscreteDynamicsWorld {
public:
    CBulletWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                 btCollisionConfiguration* configuration);

protected:
    void createPredictiveContacts(btScalar timeStep) override;

private:
    std::vector<btVector3> m_speeds;  // the bodies' own, while the prediction runs
};
