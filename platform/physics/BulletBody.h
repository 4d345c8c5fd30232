#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/physics/BulletBodyStore.h"
#include "platform/physics/BulletMath.h"

class btCollisionShape;
class btRigidBody;
class CBulletEnvironment;
class CBulletLink;
class CBulletSurface;

// What a body is made of: the shape, placed around the centre of mass, and its mass properties.
struct BulletBodyShape {
    std::shared_ptr<CBulletSurface> surface;      // a shared surface, or ...
    std::shared_ptr<btCollisionShape> ballShape;  // ... a ball's, shared by the balls of its radius
    btVector3 centre{0.0, 0.0, 0.0};              // centre of mass in body coordinates
    btVector3 unitInertia{1.0, 1.0, 1.0};         // moments of inertia per unit mass
    double innerRadius = 1.0;

    BulletBodyShape();
    BulletBodyShape(BulletBodyShape&&) noexcept;
    BulletBodyShape& operator=(BulletBodyShape&&) noexcept;
    ~BulletBodyShape();
    btCollisionShape* Get() const;
};

// A rigid body on Bullet. Bullet places a body at its centre of mass; the kit's pose is that of
// the body's own origin, so every pose, anchor and transform goes through the centre offset.
class CBulletBody final : public CPhysBody {
public:
    // An inert body, for requests the kit cannot honour.
    explicit CBulletBody(const PhysTemplate& t, const PhysQuat& orientation, const PhysVec3& position);
    CBulletBody(CBulletEnvironment& env, std::uint64_t serial, const PhysTemplate& t, BulletBodyShape shape,
                const PhysQuat& orientation, const PhysVec3& position);
    ~CBulletBody() override;

    bool IsActive() const override;
    const std::string& GetName() const override;
    bool IsFixed() const override;

    void EnableCollisionTracking() override;
    bool IsCollisionTracking() const override;
    void Wake() override;
    void MakeSensor() override;
    std::vector<CPhysBody*> GetOverlappingBodies() const override;

    void SetPose(const PhysQuat& orientation, const PhysVec3& position) override;
    PhysVec3 GetPosition() const override;
    PhysQuat GetOrientation() const override;
    PhysVec3 GetAngles() const override;
    void GetTransform(double rot[9], double translation[3]) const override;

    PhysVec3 GetLinearVelocity() const override;
    PhysVec3 GetAngularVelocity() const override;
    void AddLinearVelocity(const PhysVec3& v) override;
    void AddAngularVelocity(const PhysVec3& w) override;
    void SetLinearVelocity(const PhysVec3& v) override;
    void SetAngularVelocity(const PhysVec3& w) override;
    void ApplyImpulse(const PhysVec3& impulse, const PhysVec3& worldPoint) override;
    void ApplyCentralImpulse(const PhysVec3& impulse) override;

    double GetMass() const override;
    void SetMass(double mass) override;
    void SetMaterial(double roughness, double stiffness) override;
    void Refresh() override;

    double GetLinearDamping() const override;
    void SetLinearDamping(double value) override;
    double GetAngularDamping(int axis) const override;
    void SetAngularDamping(int axis, double value) override;

    void AddCollisionListener(CPhysCollisionListener* listener) override;
    void RemoveCollisionListener(CPhysCollisionListener* listener) override;

    // Kit-internal.
    // Releases the Bullet body, deactivates every link that uses it, detaches its controllers and
    // drops its listeners.
    void Deactivate();
    CBulletEnvironment* GetEnvironment() const { return m_env; }
    btRigidBody* GetRigidBody() const { return m_rigid.get(); }
    std::uint64_t GetSerial() const { return m_serial; }
    bool IsSensor() const { return m_sensor; }
    // Movable and in a world.
    bool IsMovable() const { return m_rigid && !m_fixed; }
    // A point in body coordinates, relative to the centre of mass (Bullet's local coordinates).
    btVector3 ToCentreLocal(const PhysVec3& bodyPoint) const;
    void AddLink(CBulletLink& link);
    void RemoveLink(CBulletLink& link);
    const std::vector<CBulletLink*>& GetLinks() const { return m_links; }
    void AddController(CPhysController& controller);
    void RemoveController(CPhysController& controller);
    bool HasController(const CPhysController* controller) const;
    const std::vector<CPhysController*>& GetControllers() const { return m_controllers; }
    const std::vector<CPhysCollisionListener*>& GetListeners() const { return m_listeners; }
    bool HasListener(const CPhysCollisionListener* listener) const;
    // The sensor's set, filled by the environment after every step.
    std::vector<CPhysBody*>& OverlapSet() { return m_overlapping; }
    void ApplyDamping(double dt);

    // The environment's index of this body.
    std::size_t m_envSlot = 0;
    // Whether the body has damping to apply, and its index among the environment's damped bodies.
    bool IsDamped() const;
    static constexpr std::size_t kNotDamped = static_cast<std::size_t>(-1);
    std::size_t m_dampedSlot = kNotDamped;

    // Where the body stands with the Bullet world. A fixed body that meets nothing stays outside:
    // it needs no place in the broad phase. Others wait for the next step to enter, so that the
    // filter is set once before they do and many enter the broad phase together.
    enum class WorldPlace { Outside, Waiting, Inside };
    WorldPlace GetWorldPlace() const { return m_worldPlace; }
    void SetWorldPlace(WorldPlace place) { m_worldPlace = place; }
    // The collision filter the body enters the world with.
    void GetWorldFilter(int& group, int& mask) const;
    // The environment's index of this body among those waiting to enter.
    std::size_t m_waitSlot = 0;
    // Where the body last was in the world's list of moving bodies (-1: not known).
    int m_movableSlot = -1;

    // For the environment's rest rule: where the body's centre of mass was, and how it was turned,
    // when its present time below the sleep speeds began; the steps of that time; the box around
    // the places and the turns (as quaternions) it went through in the present whole second of
    // it; and (squared) how far and how much it moved in the second before ...
    btVector3 m_restPosition{0.0, 0.0, 0.0};
    btQuaternion m_restOrientation{0.0, 0.0, 0.0, 1.0};
    int m_restSteps = 0;
    double m_lowest[7] = {};
    double m_highest[7] = {};
    double m_reachBefore = 0.0;
    double m_turnBefore = 0.0;
    // ... and the contact tracker's update in which it last touched another body.
    std::uint64_t m_touchedAt = 0;

    // For the environment's springs: the lines of the springs on the body in the spring pass
    // `m_springPass`, as up to three orthonormal directions, and the pass in which the body last
    // handed back half of gravity's kick along them (it takes it again after the step).
    btVector3 m_springLines[3];
    int m_springLineCount = 0;
    std::uint64_t m_springPass = 0;
    std::uint64_t m_gravityHalvedIn = 0;

private:
    // Queues the body to enter the world unless it meets nothing.
    void AddToWorld();
    void ApplyMaterial();
    void ApplyMass();
    void EnableContinuousCollision();

    CBulletEnvironment* m_env = nullptr;
    std::uint64_t m_serial = 0;
    std::string m_name;
    std::string m_groupId;
    bool m_fixed = false;
    double m_mass = 1.0;
    double m_roughness = 0.0;
    double m_stiffness = 1.0;
    double m_linearDamping = 0.0;
    double m_angularDamping[3] = {0.0, 0.0, 0.0};
    bool m_tracking = false;
    bool m_sensor = false;
    WorldPlace m_worldPlace = WorldPlace::Outside;

    BulletBodyShape m_shape;
    CBulletBodyStore::Ptr m_rigid; // in the environment's store

    // The pose an inert body answers with: where it was when it became inert.
    PhysQuat m_lastOrientation;
    PhysVec3 m_lastPosition{0.0, 0.0, 0.0};

    std::vector<CBulletLink*> m_links;
    std::vector<CPhysCollisionListener*> m_listeners;
    std::vector<CPhysController*> m_controllers;
    std::vector<CPhysBody*> m_overlapping;
};

// The kit's body behind an interface reference, or null for a foreign one.
CBulletBody* bullet_body(CPhysBody& body);
