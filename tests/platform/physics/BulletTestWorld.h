#pragma once

// A bare Bullet world for the tests that hold the kit to Bullet's own behaviour: Bullet's
// dispatcher and broad phase, the given solver with the kit's solver settings, gravity, and a
// static floor (the plane y = 0).

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionShapes/btStaticPlaneShape.h>
#include <BulletDynamics/ConstraintSolver/btSequentialImpulseConstraintSolver.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <memory>
#include <utility>
#include <vector>

#include "platform/physics/BulletSolverSettings.h"

struct BulletFloorWorld {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    btStaticPlaneShape plane{btVector3(0, 1, 0), 0};
    std::vector<std::unique_ptr<btRigidBody>> bodies;  // the floor first

    explicit BulletFloorWorld(std::unique_ptr<btSequentialImpulseConstraintSolver> own =
                                  std::make_unique<btSequentialImpulseConstraintSolver>())
        : solver(std::move(own))
    {
        world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, solver.get(), &configuration);
        apply_kit_solver_settings(world->getSolverInfo());
        world->setGravity(btVector3(0, -9.81, 0));
        Add(0.0, plane, btTransform::getIdentity());
    }
    BulletFloorWorld(const BulletFloorWorld&) = delete;
    BulletFloorWorld& operator=(const BulletFloorWorld&) = delete;
    ~BulletFloorWorld()
    {
        for (auto& body : bodies)
            if (body->isInWorld())
                world->removeRigidBody(body.get());
    }
    btRigidBody& Floor() { return *bodies.front(); }
    // A body of the given mass (0: fixed) at the given place, in the world.
    btRigidBody& Add(double mass, btCollisionShape& shape, const btTransform& at)
    {
        btVector3 inertia(0, 0, 0);
        if (mass > 0)
            shape.calculateLocalInertia(mass, inertia);
        bodies.push_back(std::make_unique<btRigidBody>(mass, nullptr, &shape, inertia));
        bodies.back()->setWorldTransform(at);
        world->addRigidBody(bodies.back().get());
        return *bodies.back();
    }
    void Step(int steps = 1)
    {
        for (int i = 0; i < steps; ++i)
            world->stepSimulation(1.0 / 120, 0, 1.0 / 120);
    }
};
