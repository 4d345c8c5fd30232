#pragma once

// The rigid-body kit that the scene model calls. The scene model talks only to this interface; the
// implementation lies on Bullet (double precision) and qhull, and neither leaks through here.
//
// Conventions:
// - Lengths in scene units, time in seconds, angles in radians, angular velocities in radians per
//   second about world axes.
// - Three angles (a, b, c) mean R = Rz(c) * Ry(b) * Rx(a): x is applied first. Reading them back
//   round-trips (0, pi/2, 0 stays 0, pi/2, 0).
// - The environment steps at a fixed internal step: the state reached depends only on the time
//   simulated to, not on how that time was split into calls. A jump of more than a quarter of a
//   second is clamped (the missing time is not simulated).
// - A body with collision tracking collides and reports collisions; one without passes through
//   everything. A listener hears each impact once: when a pair starts touching, not on every step
//   of a resting contact.
// - Every kit object is owned by the caller through std::unique_ptr. Deleting a body deletes every
//   constraint, spring, actuator and motor that uses it and drops its listeners: the caller's
//   handles to them stay valid objects but become inert (IsActive() answers false). Destroying the
//   environment makes every object made in it inert the same way, so handles may outlive it.
//   A request the kit cannot honour (a body of another environment or one already inert, a
//   surface not made by the kit) gives an object that is inert from the start, never null.

#include <array>
#include <memory>
#include <string>
#include <vector>

class CPhysBody;
class CPhysEnvironment;

using PhysVec3 = std::array<double, 3>;

struct PhysQuat {
    double w = 1.0, x = 0.0, y = 0.0, z = 0.0;
};

// Orientation from three angles (a about x, b about y, c about z; R = Rz(c) Ry(b) Rx(a)).
PhysQuat phys_quat_from_angles(double a, double b, double c);
// The three angles of an orientation, each in [-pi, pi]; at b = +-pi/2 the whole rotation about the
// shared axis goes to a, and c is 0.
PhysVec3 phys_angles_from_quat(const PhysQuat& q);

// Everything a body is made from.
struct PhysTemplate {
    std::string name;
    double mass = 1.0;
    bool fixed = false;        // a static body
    double roughness = 0.0;    // the simple material: friction-like roughness ...
    double stiffness = 1.0;    // ... and elasticity-like stiffness, both in [0, 1] in practice
    std::string groupId;       // at most 8 characters; longer names are cut
    double linearDamping = 0.0;                 // applied by the kit every step
    std::array<double, 3> angularDamping{0.0, 0.0, 0.0};
};

// A collision surface: one convex hull, or a compound of convex pieces. Shared between the volume
// that built it and every body made from it.
class CPhysSurface {
public:
    virtual ~CPhysSurface();

    // One convex surface from a point cloud (xyz triples). Null when no hull can be built (all
    // points in one plane or on one line, fewer than four points, non-finite values); the failure
    // is written to stderr.
    static std::shared_ptr<CPhysSurface> FromPointCloud(const std::vector<PhysVec3>& points);
    // A box with these half extents about its centre, made without a hull. Null (with the hull's
    // message) when an extent is zero or not finite; the signs do not matter.
    static std::shared_ptr<CPhysSurface> Box(const PhysVec3& halfExtents);
    // A cylinder along the y axis about its centre as the scene model gives it to the kit: the
    // prism of two rings of eight points, made without qhull. Null (with the hull's message) when
    // the radius or the length is zero or not finite; the signs do not matter.
    static std::shared_ptr<CPhysSurface> Cylinder(double radius, double length);
};

// Hands out one surface for every box or cylinder of the same sizes, so that a scene of many equal
// volumes keeps one collision shape. It holds them weakly: a surface no volume uses any more goes.
class CPhysSurfaceCache {
public:
    CPhysSurfaceCache();
    ~CPhysSurfaceCache();
    CPhysSurfaceCache(const CPhysSurfaceCache&) = delete;
    CPhysSurfaceCache& operator=(const CPhysSurfaceCache&) = delete;

    std::shared_ptr<CPhysSurface> Box(const PhysVec3& halfExtents);
    std::shared_ptr<CPhysSurface> Cylinder(double radius, double length);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Collects convex pieces (for example the triangles of a model) and compiles them into one
// compound surface.
class CPhysCompoundBuilder {
public:
    CPhysCompoundBuilder();
    ~CPhysCompoundBuilder();
    // A convex piece from a few points; a degenerate piece (such as a triangle) is kept as it is.
    void InsertPiece(const std::vector<PhysVec3>& points);
    int GetPieceCount() const;
    // Null when no piece was inserted.
    std::shared_ptr<CPhysSurface> Compile();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

struct PhysCollision {
    CPhysBody* bodies[2];  // the body the listener was added to, then its partner
};

class CPhysCollisionListener {
public:
    virtual ~CPhysCollisionListener();
    // Called inside the simulation step, once per impact of the body it was added to.
    virtual void OnCollision(const PhysCollision& collision) = 0;
};

// A per-step controller on the set of bodies that a sensor region holds. Deleting it unregisters it.
class CPhysController {
public:
    CPhysController();
    virtual ~CPhysController();
    // Called once per internal step with the step's duration and the bodies in the set.
    virtual void DoStep(double dt, const std::vector<CPhysBody*>& bodies) = 0;

    // Registers this controller on the sensor region's set (the body must be a sensor).
    void Attach(CPhysBody& sensor);
    void Detach();

private:
    struct Registration;
    std::shared_ptr<Registration> m_registration;
};

class CPhysBody {
public:
    virtual ~CPhysBody();

    virtual bool IsActive() const = 0;
    virtual const std::string& GetName() const = 0;
    virtual bool IsFixed() const = 0;

    virtual void EnableCollisionTracking() = 0;
    virtual bool IsCollisionTracking() const = 0;
    virtual void Wake() = 0;
    // Makes the body a sensor region: it no longer collides, and keeps the set of bodies that
    // overlap it (the movable bodies with collision tracking whose bounding boxes overlap its
    // own, updated after every internal step).
    virtual void MakeSensor() = 0;
    virtual std::vector<CPhysBody*> GetOverlappingBodies() const = 0;

    virtual void SetPose(const PhysQuat& orientation, const PhysVec3& position) = 0;
    virtual PhysVec3 GetPosition() const = 0;
    virtual PhysQuat GetOrientation() const = 0;
    // Three angles of the orientation (phys_angles_from_quat).
    virtual PhysVec3 GetAngles() const = 0;
    // Object-to-world: rotation rows (rot[3*r + c]) and translation.
    virtual void GetTransform(double rot[9], double translation[3]) const = 0;

    virtual PhysVec3 GetLinearVelocity() const = 0;
    virtual PhysVec3 GetAngularVelocity() const = 0;
    virtual void AddLinearVelocity(const PhysVec3& v) = 0;
    virtual void AddAngularVelocity(const PhysVec3& w) = 0;
    // Replace the velocities (a moved body keeps its motion with these).
    virtual void SetLinearVelocity(const PhysVec3& v) = 0;
    virtual void SetAngularVelocity(const PhysVec3& w) = 0;
    // One push with the impulse at a world point (changes linear and angular velocity).
    virtual void ApplyImpulse(const PhysVec3& impulse, const PhysVec3& worldPoint) = 0;
    // Adds to the body's speed change at its centre, scaled by the inverse mass (for controllers).
    virtual void ApplyCentralImpulse(const PhysVec3& impulse) = 0;

    virtual double GetMass() const = 0;
    virtual void SetMass(double mass) = 0;
    virtual void SetMaterial(double roughness, double stiffness) = 0;
    // Applies mass and material changes.
    virtual void Refresh() = 0;

    virtual double GetLinearDamping() const = 0;
    virtual void SetLinearDamping(double value) = 0;
    virtual double GetAngularDamping(int axis) const = 0;
    virtual void SetAngularDamping(int axis, double value) = 0;

    virtual void AddCollisionListener(CPhysCollisionListener* listener) = 0;
    virtual void RemoveCollisionListener(CPhysCollisionListener* listener) = 0;
};

// A joint: fixes 0 to 3 translation axes and 0 to 3 rotation axes between two bodies. The frame
// has the given axis as its third axis; the first n axes are fixed.
class CPhysConstraint {
public:
    virtual ~CPhysConstraint();
    virtual bool IsActive() const = 0;
};

class CPhysSpring {
public:
    virtual ~CPhysSpring();
    virtual bool IsActive() const = 0;
    virtual void SetRestLength(double length) = 0;
    virtual void SetConstant(double constant) = 0;
    virtual void SetDamping(double damping) = 0;
};

// Pulls (negative strength) or pushes (positive strength) the two anchors along the line between them.
class CPhysDragActuator {
public:
    virtual ~CPhysDragActuator();
    virtual bool IsActive() const = 0;
    virtual void SetStrength(double strength) = 0;
    virtual double GetStrength() const = 0;
};

// Turns a body about the axis through its two anchors (body coordinates) towards the given speed.
class CPhysRotationMotor {
public:
    virtual ~CPhysRotationMotor();
    virtual bool IsActive() const = 0;
    virtual void SetValue(double value) = 0;
};

class CPhysEnvironment {
public:
    // Default settings, gravity (0, 0, 0), base length 0.001.
    static std::unique_ptr<CPhysEnvironment> Create();
    virtual ~CPhysEnvironment();

    virtual void SetGravity(const PhysVec3& g) = 0;
    virtual PhysVec3 GetGravity() const = 0;
    // Advances to the time t (seconds since the environment started); listeners and controllers
    // run inside. A time at or before the current one does nothing.
    virtual void SimulateUntil(double t) = 0;
    virtual double GetTime() const = 0;
    // The fixed internal step, in seconds.
    virtual double GetStep() const = 0;
    // Empty while the environment simulates. Bodies placed inside each other cost pairs and
    // contacts by the square of their number, so the kit holds at most so many for each body;
    // a step that would pass that stops the simulation for good (bodies stay where they are,
    // their pairs and contacts are dropped, and SimulateUntil advances the time only), and this
    // says why, in words for the user.
    virtual const std::string& GetStopReason() const = 0;

    virtual std::unique_ptr<CPhysBody> CreateBall(const PhysTemplate& t, double radius,
                                                  const PhysQuat& orientation, const PhysVec3& position) = 0;
    // A null surface gives an inert body.
    virtual std::unique_ptr<CPhysBody> CreateConvexBody(const PhysTemplate& t, std::shared_ptr<CPhysSurface> surface,
                                                        const PhysQuat& orientation, const PhysVec3& position) = 0;

    // anchor: in the owner's coordinates. axis: null for none.
    virtual std::unique_ptr<CPhysConstraint> CreateConstraint(CPhysBody& owner, const PhysVec3& anchor,
                                                              const PhysVec3* axis, int fixedTranslations,
                                                              int fixedRotations, CPhysBody& target) = 0;
    virtual std::unique_ptr<CPhysSpring> CreateSpring(CPhysBody& a, const PhysVec3& anchorA, CPhysBody& b,
                                                      const PhysVec3& anchorB, double restLength,
                                                      double constant, double damping) = 0;
    virtual std::unique_ptr<CPhysDragActuator> CreateDragActuator(CPhysBody& a, const PhysVec3& anchorA,
                                                                  CPhysBody& b, const PhysVec3& anchorB,
                                                                  double strength) = 0;
    virtual std::unique_ptr<CPhysRotationMotor> CreateRotationMotor(CPhysBody& body, const PhysVec3& anchor0,
                                                                    const PhysVec3& anchor1, double value) = 0;

    // Everything in the environment is about to go with it (a scene being emptied): the pairs of
    // bodies that meet and their contacts are dropped here in one pass, so that each body then
    // leaves without looking for its own. Nothing may step the environment after this.
    virtual void BeginTeardown() = 0;
};
