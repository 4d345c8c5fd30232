// The kit's solver runs its passes over its own compact copy of the solver bodies: a pile of
// overlapping boxes (pushed apart, then falling, sliding and settling on the floor) steps exactly
// as with Bullet's own passes, to the bit.

#include <gtest/gtest.h>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btStaticPlaneShape.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "platform/physics/BulletSolver.h"
#include "platform/physics/BulletSolverSettings.h"

namespace {

// The kit's solver with Bullet's own passes.
class BulletPassSolver final : public CBulletSolver {
protected:
    btScalar solveGroupCacheFriendlyIterations(btCollisionObject** bodies, int numBodies,
                                               btPersistentManifold** manifolds, int numManifolds,
                                               btTypedConstraint** constraints, int numConstraints,
                                               const btContactSolverInfo& info, btIDebugDraw* debugDrawer) override
    {
        return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyIterations(
            bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debugDrawer);
    }
    void solveGroupCacheFriendlySplitImpulseIterations(btCollisionObject** bodies, int numBodies,
                                                       btPersistentManifold** manifolds, int numManifolds,
                                                       btTypedConstraint** constraints, int numConstraints,
                                                       const btContactSolverInfo& info,
                                                       btIDebugDraw* debugDrawer) override
    {
        btSequentialImpulseConstraintSolver::solveGroupCacheFriendlySplitImpulseIterations(
            bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debugDrawer);
    }
};

// Boxes at random places and turns, many of them overlapping, above a floor; some heavier, some
// that only slide, some that only turn, with the kit's solver settings.
struct Pile {
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher{&configuration};
    btDbvtBroadphase broadphase;
    std::unique_ptr<CBulletSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    btBoxShape box{btVector3(0.5, 0.5, 0.5)};
    btStaticPlaneShape plane{btVector3(0, 1, 0), 0};
    std::vector<std::unique_ptr<btRigidBody>> bodies;

    Pile(std::unique_ptr<CBulletSolver> kitSolver, int boxes) : solver(std::move(kitSolver))
    {
        world = std::make_unique<btDiscreteDynamicsWorld>(&dispatcher, &broadphase, solver.get(), &configuration);
        apply_kit_solver_settings(world->getSolverInfo());
        world->setGravity(btVector3(0, -9.81, 0));
        bodies.push_back(std::make_unique<btRigidBody>(0.0, nullptr, &plane));
        world->addRigidBody(bodies.back().get());
        std::mt19937 random(20261215u);
        const double side = std::cbrt(boxes / 0.5);
        auto uniform = [&random](double a, double b) { return a + (b - a) * double(random() >> 8) / double(1u << 24); };
        for (int i = 0; i < boxes; ++i) {
            const double mass = i % 7 == 0 ? 5.0 : 1.0;
            btVector3 inertia;
            box.calculateLocalInertia(mass, inertia);
            auto body = std::make_unique<btRigidBody>(mass, nullptr, &box, inertia);
            const btVector3 place(uniform(0, side), uniform(0.5, side), uniform(0, side));
            const btQuaternion turn(uniform(-3, 3), uniform(-3, 3), uniform(-3, 3));
            body->setWorldTransform(btTransform(turn, place));
            if (i % 11 == 0)
                body->setAngularFactor(0.0);
            if (i % 13 == 0)
                body->setLinearFactor(btVector3(0, 0, 0));
            world->addRigidBody(body.get());
            bodies.push_back(std::move(body));
        }
    }
    ~Pile()
    {
        for (auto& body : bodies)
            world->removeRigidBody(body.get());
    }
};

bool same_bits(const btTransform& a, const btTransform& b)
{
    btScalar x[16], y[16];
    a.getOpenGLMatrix(x);
    b.getOpenGLMatrix(y);
    return std::memcmp(x, y, sizeof x) == 0;
}

TEST(BulletSolver, StepsAPileAsBulletsPassesDo)
{
    Pile kits(std::make_unique<CBulletSolver>(), 300);
    Pile bullets(std::make_unique<BulletPassSolver>(), 300);
    double pushed = 0.0;  // the furthest a box moved in the first step: the overlaps were pushed apart
    for (int step = 0; step < 80; ++step) {
        const std::vector<btVector3> before = [&] {
            std::vector<btVector3> at;
            for (auto& body : kits.bodies)
                at.push_back(body->getWorldTransform().getOrigin());
            return at;
        }();
        kits.world->stepSimulation(0.01, 0, 0.01);
        bullets.world->stepSimulation(0.01, 0, 0.01);
        for (std::size_t i = 0; i < kits.bodies.size(); ++i) {
            ASSERT_TRUE(same_bits(kits.bodies[i]->getWorldTransform(), bullets.bodies[i]->getWorldTransform()))
                << "body " << i << " after step " << step;
            ASSERT_TRUE(kits.bodies[i]->getLinearVelocity() == bullets.bodies[i]->getLinearVelocity());
            if (step == 0)
                pushed = std::max(pushed, double((kits.bodies[i]->getWorldTransform().getOrigin() - before[i]).length()));
        }
    }
    EXPECT_GT(pushed, 0.01);
}

}  // namespace
