// The kit's solver runs its passes over its own compact copies of the solver bodies and rows: a pile of
// overlapping boxes, some joined (pushed apart, then falling, sliding and settling on the floor),
// steps exactly as with the same passes over Bullet's own solver bodies and Bullet's row code, to
// the bit. Where its contact setup leaves Bullet's rows alone (contacts without restitution or
// friction), it steps as Bullet's own solver does, to the bit. It takes each island's contacts in
// an order of its own, which holds only while Bullet hands it one island a call, and names a
// compound's pieces by what Bullet writes in their contact points.

#include <gtest/gtest.h>

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCompoundShape.h>
#include <BulletDynamics/ConstraintSolver/btHingeConstraint.h>
#include <BulletDynamics/ConstraintSolver/btPoint2PointConstraint.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "BulletTestWorld.h"
#include "platform/physics/BulletSolver.h"

namespace {

// The kit's solver with its passes over Bullet's own solver bodies, each row by Bullet's row code.
class BulletPassSolver final : public CBulletSolver {
protected:
    // The passes' bodies: Bullet's solver bodies.
    class Bodies {
    public:
        explicit Bodies(BulletPassSolver& solver) : m_solver(solver) {}
        btScalar SolveRow(btSolverConstraint& c)
        {
            return m_solver.m_resolveSingleConstraintRowGeneric(m_solver.m_tmpSolverBodyPool[c.m_solverBodyIdA],
                                                                m_solver.m_tmpSolverBodyPool[c.m_solverBodyIdB], c);
        }
        btScalar SolvePush(btSolverConstraint& c)
        {
            return m_solver.m_resolveSplitPenetrationImpulse(m_solver.m_tmpSolverBodyPool[c.m_solverBodyIdA],
                                                             m_solver.m_tmpSolverBodyPool[c.m_solverBodyIdB], c);
        }
        // As Bullet's row code gives a row's bodies its impulse.
        void Apply(const btSolverConstraint& c, btScalar impulse)
        {
            btSolverBody& a = m_solver.m_tmpSolverBodyPool[c.m_solverBodyIdA];
            btSolverBody& b = m_solver.m_tmpSolverBodyPool[c.m_solverBodyIdB];
            a.internalApplyImpulse(c.m_contactNormal1 * a.internalGetInvMass(), c.m_angularComponentA, impulse);
            b.internalApplyImpulse(c.m_contactNormal2 * b.internalGetInvMass(), c.m_angularComponentB, impulse);
        }

    private:
        BulletPassSolver& m_solver;
    };

    btScalar solveGroupCacheFriendlyIterations(btCollisionObject** bodies, int numBodies,
                                               btPersistentManifold** manifolds, int numManifolds,
                                               btTypedConstraint** constraints, int numConstraints,
                                               const btContactSolverInfo& info, btIDebugDraw* debugDrawer) override
    {
        EXPECT_TRUE(TakesOwnPasses(info));
        solveGroupCacheFriendlySplitImpulseIterations(bodies, numBodies, manifolds, numManifolds, constraints,
                                                      numConstraints, info, debugDrawer);
        Bodies own(*this);
        BulletRowSweeps<Bodies> sweeps(own, IslandRows());
        btScalar residual = 0;
        solver_velocity_passes(sweeps, info, std::max(m_maxOverrideNumSolverIterations, info.m_numIterations), residual);
        return 0;
    }
    void solveGroupCacheFriendlySplitImpulseIterations(btCollisionObject**, int, btPersistentManifold**, int,
                                                       btTypedConstraint**, int, const btContactSolverInfo& info,
                                                       btIDebugDraw*) override
    {
        if (info.m_splitImpulse) {
            Bodies own(*this);
            BulletRowSweeps<Bodies> sweeps(own, IslandRows());
            solver_push_passes(sweeps, info);
        }
    }
};

// Boxes at random places and turns, many of them overlapping, above a floor; some heavier, some
// that only slide, some that only turn, with the kit's solver settings.
struct PileShape {
    btBoxShape box{btVector3(0.5, 0.5, 0.5)};
};
struct Pile : PileShape, BulletFloorWorld {  // the shape first: it outlives the bodies
    Pile(std::unique_ptr<CBulletSolver> kitSolver, int boxes) : BulletFloorWorld(std::move(kitSolver))
    {
        std::mt19937 random(20261215u);
        const double side = std::cbrt(boxes / 0.5);
        auto uniform = [&random](double a, double b) { return a + (b - a) * double(random() >> 8) / double(1u << 24); };
        for (int i = 0; i < boxes; ++i) {
            const double mass = i % 7 == 0 ? 5.0 : 1.0;
            const btVector3 place(uniform(0, side), uniform(0.5, side), uniform(0, side));
            const btQuaternion turn(uniform(-3, 3), uniform(-3, 3), uniform(-3, 3));
            btRigidBody& body = Add(mass, box, btTransform(turn, place));
            if (i % 11 == 0)
                body.setAngularFactor(0.0);
            if (i % 13 == 0)
                body.setLinearFactor(btVector3(0, 0, 0));
        }
        // Some boxes joined to the next by a ball joint, some by a hinge.
        for (std::size_t i = 1; i + 1 < bodies.size(); i += 17) {
            btRigidBody& a = *bodies[i];
            btRigidBody& b = *bodies[i + 1];
            if (i % 2 == 0) {
                joints.push_back(std::make_unique<btPoint2PointConstraint>(a, b, btVector3(0.6, 0, 0), btVector3(-0.6, 0, 0)));
            } else {
                joints.push_back(std::make_unique<btHingeConstraint>(a, b, btVector3(0, 0.6, 0), btVector3(0, -0.6, 0),
                                                                     btVector3(1, 0, 0), btVector3(1, 0, 0)));
            }
            world->addConstraint(joints.back().get(), true);
        }
    }
    ~Pile()
    {
        for (auto& joint : joints)
            world->removeConstraint(joint.get());
    }
    std::vector<std::unique_ptr<btTypedConstraint>> joints;
};

bool same_bits(const btTransform& a, const btTransform& b)
{
    btScalar x[16], y[16];
    a.getOpenGLMatrix(x);
    b.getOpenGLMatrix(y);
    return std::memcmp(x, y, sizeof x) == 0;
}

TEST(BulletSolver, StepsInelasticContactsAsBulletsOwnSolver)
{
    // Boxes far apart, each its own island against the floor, so that no order of contacts can
    // differ: set on the floor or dropped onto it flat, turned about the vertical, some spinning,
    // some heavier, some with their motion held on some axes. Without restitution or friction (the
    // kit turns each point's friction its own way), and with no point that leaves an overlap by
    // itself within a step (a box that slides or lands on an edge rocks, and such a point is the
    // kit's own rule), the kit's setup leaves Bullet's rows as they are, and its passes do what
    // Bullet's do: every step ends on the same bits as with Bullet's own solver.
    btBoxShape box(btVector3(0.5, 0.3, 0.4));
    BulletFloorWorld kits(std::make_unique<CBulletSolver>()), bullets;
    std::mt19937 random(120);
    auto uniform = [&random](double a, double b) { return a + (b - a) * double(random() >> 8) / double(1u << 24); };
    for (int i = 0; i < 36; ++i) {
        const btVector3 place(3.0 * (i % 6), i % 3 == 0 ? 0.3 : uniform(0.5, 1.5), 3.0 * (i / 6));
        const btQuaternion turn(btVector3(0, 1, 0), uniform(-3, 3));
        const btVector3 spin(0.0, i % 4 == 1 ? uniform(-4, 4) : 0.0, 0.0);
        for (BulletFloorWorld* side : {&kits, &bullets}) {
            btRigidBody& body = side->Add(i % 5 == 0 ? 4.0 : 1.0, box, btTransform(turn, place));
            body.setAngularVelocity(spin);
            body.setFriction(0.0);
            if (i % 7 == 3)
                body.setAngularFactor(btVector3(0, 1, 0));
            if (i % 7 == 5)
                body.setLinearFactor(btVector3(1, 1, 0));
        }
    }
    int touching = 0;  // contact points over the steps
    for (int step = 0; step < 240; ++step) {
        kits.Step();
        bullets.Step();
        for (std::size_t i = 0; i < kits.bodies.size(); ++i) {
            ASSERT_TRUE(same_bits(kits.bodies[i]->getWorldTransform(), bullets.bodies[i]->getWorldTransform()))
                << "body " << i << " after step " << step;
            ASSERT_TRUE(kits.bodies[i]->getLinearVelocity() == bullets.bodies[i]->getLinearVelocity());
            ASSERT_TRUE(kits.bodies[i]->getAngularVelocity() == bullets.bodies[i]->getAngularVelocity());
        }
        for (int m = 0; m < kits.dispatcher.getNumManifolds(); ++m)
            touching += kits.dispatcher.getManifoldByIndexInternal(m)->getNumContacts();
    }
    EXPECT_GT(touching, 36 * 100);
}

// Bullet's own solver, telling what each call to solve a group holds.
class GroupRecorder final : public btSequentialImpulseConstraintSolver {
public:
    struct Group {
        std::set<int> islands;  // of the movable bodies given, and of those of its contacts and joints
        std::vector<const btPersistentManifold*> manifolds;
    };
    btScalar solveGroup(btCollisionObject** bodies, int numBodies, btPersistentManifold** manifolds, int numManifolds,
                        btTypedConstraint** constraints, int numConstraints, const btContactSolverInfo& info,
                        btIDebugDraw* debugDrawer, btDispatcher* dispatcher) override
    {
        Group group;
        const auto note = [&group](const btCollisionObject& body) {
            if (!body.isStaticOrKinematicObject())
                group.islands.insert(body.getIslandTag());
        };
        for (int i = 0; i < numBodies; ++i)
            note(*bodies[i]);
        for (int i = 0; i < numManifolds; ++i) {
            note(*manifolds[i]->getBody0());
            note(*manifolds[i]->getBody1());
            group.manifolds.push_back(manifolds[i]);
        }
        for (int i = 0; i < numConstraints; ++i) {
            note(constraints[i]->getRigidBodyA());
            note(constraints[i]->getRigidBodyB());
        }
        // (Bullet also calls once a step with nothing: the batch of islands it never fills when
        // islands are solved one by one.)
        if (numBodies + numManifolds + numConstraints > 0)
            groups.push_back(group);
        return btSequentialImpulseConstraintSolver::solveGroup(bodies, numBodies, manifolds, numManifolds, constraints,
                                                               numConstraints, info, debugDrawer, dispatcher);
    }
    std::vector<Group> groups;
};

TEST(BulletSolver, IsHandedOneIslandACall)
{
    // Three stacks of two boxes on the floor, a box in the air and two balls of boxes joined in
    // the air: with the kit's settings every call holds one island, whole, and every contact is
    // solved once a step.
    btBoxShape box(btVector3(0.5, 0.5, 0.5));
    auto own = std::make_unique<GroupRecorder>();
    GroupRecorder& recorder = *own;
    BulletFloorWorld floor(std::move(own));
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 2; ++y)
            floor.Add(1.0, box, btTransform(btQuaternion::getIdentity(), btVector3(4.0 * x, 0.5 + 1.0 * y, 0)));
    floor.Add(1.0, box, btTransform(btQuaternion::getIdentity(), btVector3(20, 8, 0)));
    btRigidBody& a = floor.Add(1.0, box, btTransform(btQuaternion::getIdentity(), btVector3(30, 8, 0)));
    btRigidBody& b = floor.Add(1.0, box, btTransform(btQuaternion::getIdentity(), btVector3(32, 8, 0)));
    btPoint2PointConstraint joint(a, b, btVector3(1, 0, 0), btVector3(-1, 0, 0));
    floor.world->addConstraint(&joint, true);
    for (int step = 0; step < 30; ++step) {
        recorder.groups.clear();
        floor.Step();
        std::set<int> islands;
        std::multiset<const btPersistentManifold*> solved;
        for (const GroupRecorder::Group& group : recorder.groups) {
            ASSERT_EQ(group.islands.size(), 1u) << "step " << step;
            EXPECT_TRUE(islands.insert(*group.islands.begin()).second) << "an island in two calls, step " << step;
            solved.insert(group.manifolds.begin(), group.manifolds.end());
        }
        EXPECT_EQ(islands.size(), 5u) << "step " << step;
        int touching = 0;
        for (int m = 0; m < floor.dispatcher.getNumManifolds(); ++m) {
            const btPersistentManifold* manifold = floor.dispatcher.getManifoldByIndexInternal(m);
            if (manifold->getNumContacts() > 0) {
                ++touching;
                EXPECT_EQ(solved.count(manifold), 1u) << "step " << step;
            }
        }
        EXPECT_EQ(touching, 6) << "step " << step;
    }
    floor.world->removeConstraint(&joint);
}

TEST(BulletSolver, ContactsNameTheCompoundPieceTheyLieOn)
{
    // The kit orders the manifolds of one pair of bodies, a compound's pieces each having one, by
    // the piece numbers Bullet writes into their contact points: a compound of two boxes resting on
    // the floor has a manifold for each piece, whose points name it on the compound's side.
    for (const bool compoundFirst : {false, true}) {
        SCOPED_TRACE(compoundFirst ? "the compound listed before the floor" : "the floor listed first");
        btBoxShape box(btVector3(0.5, 0.5, 0.5));
        btCompoundShape pieces;
        pieces.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(-0.6, 0, 0)), &box);
        pieces.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0.6, 0, 0)), &box);
        // The floor is made first; the compound's body is made before it by taking the floor out
        // and putting it back.
        BulletFloorWorld world;
        const btRigidBody& compound = world.Add(2.0, pieces, btTransform(btQuaternion::getIdentity(), btVector3(0, 0.5, 0)));
        if (compoundFirst) {
            world.world->removeRigidBody(&world.Floor());
            world.world->addRigidBody(&world.Floor());
        }
        world.Step(12);
        std::multiset<int> named;
        for (int m = 0; m < world.dispatcher.getNumManifolds(); ++m) {
            const btPersistentManifold& manifold = *world.dispatcher.getManifoldByIndexInternal(m);
            ASSERT_GT(manifold.getNumContacts(), 0);
            const bool first = manifold.getBody0() == &compound;
            for (int p = 0; p < manifold.getNumContacts(); ++p) {
                const btManifoldPoint& point = manifold.getContactPoint(p);
                EXPECT_EQ(first ? point.m_index0 : point.m_index1,
                          first ? manifold.getContactPoint(0).m_index0 : manifold.getContactPoint(0).m_index1);
            }
            named.insert(first ? manifold.getContactPoint(0).m_index0 : manifold.getContactPoint(0).m_index1);
        }
        EXPECT_EQ(named, (std::multiset<int>{0, 1}));
    }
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
