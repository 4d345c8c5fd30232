/*
 * Makes Bullet's predicted contacts see the motion a step gives each body: each body's velocity is
 * saved, swept ones get this step's force kick, the base prediction runs on that, and every saved
 * velocity is put back.
 */
#include "platform/physics/BulletWorld.h"

#include <BulletDynamics/Dynamics/btRigidBody.h>

CBulletWorld::CBulletWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                           btCollisionConfiguration* configuration)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration)
{
}

void CBulletWorld::createPredictiveContacts(btScalar timeStep)
{
    // Only bodies with a motion threshold are swept; the others are left as they are.
    btAlignedObjectArray<btRigidBody*>& movable = m_nonStaticRigidBodies;
    m_speeds.resize(static_cast<std::size_t>(movable.size()));
    for (int i = 0; i < movable.size(); ++i) {
        btRigidBody* body = movable[i];
        m_speeds[static_cast<std::size_t>(i)] = body->getLinearVelocity();
        if (body->getCcdSquareMotionThreshold() > 0 && body->isActive() && !body->isStaticOrKinematicObject()) {
            // The kick is F / m * dt, masked per axis by the linear factor; gravity of 9.81 over
            // dt = 0.01 adds 0.0981 downward.
            body->setLinearVelocity(body->getLinearVelocity() +
                                    body->getTotalForce() * body->getInvMass() * timeStep * body->getLinearFactor());
        }
    }
    btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
    for (int i = 0; i < movable.size(); ++i) {
        // Every body gets its saved speed back, so the solver still starts from the speeds before
        // the step's forces.
        movable[i]->setLinearVelocity(m_speeds[static_cast<std::size_t>(i)]);
    }
}
