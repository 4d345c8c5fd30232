#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/physics/BulletBodyStore.h"
#include "platform/physics/BulletContactTracker.h"
#include "platform/physics/BulletMath.h"

class CBulletAbandonedWorld;
class CBulletDispatcher;
class btCollisionShape;
class btRigidBody;
class btTypedConstraint;
class btDefaultCollisionConfiguration;
class btDiscreteDynamicsWorld;
class CBulletSolver;
class CBulletBody;
class CBulletBroadphase;
class CBulletLink;

// One Bullet world stepped at the fixed internal step. Before each step it runs the sensors'
// controllers (on the sets found after the step before), the force links and the bodies'
// damping; after it, the force links again (springs, and gravity along their lines, act half
// before and half after), its contact tracker finds the pairs that started touching (for the
// listeners), bodies that still move are kept from sleep, and it renews the sensors' sets (the
// tracked movable bodies whose bounding boxes overlap the sensor's).
class CBulletEnvironment final : public CPhysEnvironment {
public:
    CBulletEnvironment();
    ~CBulletEnvironment() override;

    void SetGravity(const PhysVec3& g) override;
    PhysVec3 GetGravity() const override;
    void SimulateUntil(double t) override;
    double GetTime() const override;
    double GetStep() const override;
    const std::string& GetStopReason() const override { return m_stopReason; }

    std::unique_ptr<CPhysBody> CreateBall(const PhysTemplate& t, double radius, const PhysQuat& orientation,
                                          const PhysVec3& position) override;
    std::unique_ptr<CPhysBody> CreateConvexBody(const PhysTemplate& t, std::shared_ptr<CPhysSurface> surface,
                                                const PhysQuat& orientation, const PhysVec3& position) override;
    std::unique_ptr<CPhysConstraint> CreateConstraint(CPhysBody& owner, const PhysVec3& anchor, const PhysVec3* axis,
                                                      int fixedTranslations, int fixedRotations,
                                                      CPhysBody& target) override;
    std::unique_ptr<CPhysSpring> CreateSpring(CPhysBody& a, const PhysVec3& anchorA, CPhysBody& b,
                                              const PhysVec3& anchorB, double restLength, double constant,
                                              double damping) override;
    std::unique_ptr<CPhysDragActuator> CreateDragActuator(CPhysBody& a, const PhysVec3& anchorA, CPhysBody& b,
                                                          const PhysVec3& anchorB, double strength) override;
    std::unique_ptr<CPhysRotationMotor> CreateRotationMotor(CPhysBody& body, const PhysVec3& anchor0,
                                                            const PhysVec3& anchor1, double value) override;
    void BeginTeardown() override;

    // Kit-internal.
    btDiscreteDynamicsWorld& GetWorld() { return *m_world; }
    // A step ran out of memory in the middle of Bullet's code, which is not safe against it: the
    // simulation stopped for good (GetStopReason), and Bullet's world is never walked again.
    // Bodies keep their last pose, links and bodies leave without touching it, and when the
    // environment goes the world is kept, not destroyed (CBulletAbandonedWorld).
    bool IsAbandoned() const { return m_abandoned; }
    // What links and bodies ask of the world, each a no-op once it is abandoned.
    void AddConstraint(btTypedConstraint& constraint, bool jointBodiesCollide);
    void RemoveConstraint(btTypedConstraint& constraint);
    void RenewFixedBox(btRigidBody& rigid);
    int GetPairCount() const;
    int GetManifoldCount() const;
    // The most pairs and contact manifolds the environment has held at once.
    int GetMostPairs() const { return m_mostPairs; }
    int GetMostManifolds() const { return m_mostManifolds; }
    CBulletBodyStore& GetBodyStore() { return *m_bodyStore; }
    void RegisterBody(CBulletBody& body);
    // Takes the body out of the world and out of every pair, set and list.
    void UnregisterBody(CBulletBody& body);
    // Files the body among those with damping to apply, or takes it out, as its values say.
    void UpdateDamped(CBulletBody& body);
    void RegisterSensor(CBulletBody& body);
    void RegisterLink(CBulletLink& link);
    void UnregisterLink(CBulletLink& link);
    // Wakes the movable bodies that touch the given one (whose boxes overlap its own): a body that
    // leaves or moves takes their support away.
    void WakeTouching(const CBulletBody& body);
    // A spring acts on the body along the line: the body takes gravity's kick along it half
    // before and half after the step (the spring pass below).
    void HoldAlongLine(CBulletBody& body, const btVector3& direction);
    // The spring pass under way: one before each step, one after it.
    std::uint64_t GetSpringPass() const { return m_springPass; }
    // A number for a new joint: the solver takes an island's joints in the order of these.
    int NumberJoint() { return ++m_lastJoint; }
    // The body enters the world at the start of the next step.
    void QueueForWorld(CBulletBody& body);
    // The body leaves the world, or the queue if it has not entered yet.
    void LeaveWorld(CBulletBody& body);

private:
    // A body of this environment that is still in it.
    CBulletBody* Own(CPhysBody& body) const;
    void Step();
    // Adds the waiting bodies to the world in an order that keeps the broad phase's trees shallow.
    void EnterWaitingBodies();
    void RunControllers();
    std::shared_ptr<btCollisionShape> BallShape(double radius);
    // Takes a body that is among the damped ones out of their list.
    void TakeOutOfDamped(CBulletBody& body);
    void FindSensorSets();
    void ReportImpacts();
    // Sets the most pairs and manifolds for the bodies about to step.
    void SetContactLimits();
    // Stops the simulation when the pairs or manifolds passed their limits; true when stopped.
    bool StopAtContactLimits();
    // Once the simulation has stopped: gives back every pair and contact, and makes no new pair.
    void DropContactsForGood();
    // After a step that ran out of memory: nothing of Bullet's is touched again.
    void Abandon();
    // Keeps a body from falling asleep while it moves on, however slowly (the rest rule).
    void KeepMovingBodiesAwake();
    // Wakes every sleeping body that a link ties to an awake one, along chains of links, before
    // the links act: each link then finds its bodies awake or asleep alike before and after the
    // step, and never gives a body the half of its push after the step without the half before.
    void WakeLinkedBodies();
    // Bullet gives a body all of gravity's kick for a step before it moves the body, the springs
    // half their push before and half after. Along a spring's line the two have to meet the same
    // way, or a weight let go at rest where its spring holds it starts off at half a step's worth
    // of gravity and swings about the balance for ever: before the step the spring-held bodies
    // hand back half of gravity's kick along their springs' lines, after it they take it (those
    // still awake). Across the lines, and for every other body, gravity acts as Bullet gives it.
    void BeginSpringPass();
    void HalveGravityAlongSprings(bool before);

    // First, so that it goes last: the bodies' places, given back as the bodies leave.
    std::unique_ptr<CBulletBodyStore> m_bodyStore;
    std::unique_ptr<btDefaultCollisionConfiguration> m_configuration;
    std::unique_ptr<CBulletDispatcher> m_dispatcher;
    std::unique_ptr<CBulletBroadphase> m_broadphase;
    std::unique_ptr<CBulletSolver> m_solver;
    std::unique_ptr<btDiscreteDynamicsWorld> m_world;
    // Where the world's parts go if it is abandoned, made in advance.
    std::unique_ptr<CBulletAbandonedWorld> m_abandonedRecord;
    bool m_abandoned = false;

    PhysVec3 m_gravity{0.0, 0.0, 0.0};
    double m_time = 0.0;           // the time reached
    double m_skipped = 0.0;        // time cut from big jumps
    long long m_steps = 0;         // internal steps taken
    std::uint64_t m_nextSerial = 1;
    int m_lastJoint = 0;
    bool m_stepping = false;       // listeners and controllers cannot simulate from inside a step
    std::string m_stopReason;      // empty while it simulates
    int m_mostPairs = 0;
    int m_mostManifolds = 0;
    long long m_limitBodies = 0;   // the bodies the limits were set for

    std::unordered_map<double, std::weak_ptr<btCollisionShape>> m_ballShapes; // by radius
    std::size_t m_ballShapesKept = 0;
    std::vector<CBulletBody*> m_bodies;
    std::vector<CBulletBody*> m_damped;   // the bodies with damping: most have none
    std::vector<CBulletBody*> m_waiting;  // to enter the world at the next step
    std::vector<CBulletBody*> m_entryOrder;
    std::vector<CBulletBody*> m_sensors;
    std::vector<CBulletLink*> m_links;
    std::vector<CBulletBody*> m_springHeld;  // the bodies the springs acted on in this pass
    std::uint64_t m_springPass = 0;
    std::vector<CBulletBody*> m_woken;  // bodies the link wake pass has yet to follow

    CBulletContactTracker m_contacts;
    std::vector<BulletBodyPair> m_sensorHits;  // (sensor, body), kept between steps
    std::vector<CPhysCollisionListener*> m_listenerCalls;
    std::vector<CPhysController*> m_controllerCalls;
};
