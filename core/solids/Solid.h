#pragma once

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/SceneObject.h"
#include "math/Point.h"

class CDeformer;
class CEvent;
class CForce;
class CLink;
class CParticleSystem;
class CPhysBody;
class CProximityEvent;
class CScene;
class CSolidObserver;
class CVol;
struct PhysQuat;
using PhysVec3 = std::array<double, 3>;
struct PhysTemplate;

// A rigid body with geometry, collision volume, mass, pose and velocities, bound to one body of
// the physics kit once its downloads have arrived.
class CSolid : public CSceneObject {
public:
    CSolid(const char* name, CScene* scene);
    ~CSolid() override;

    std::string GetAttribute(const std::string& name) override;
    std::string GetKeyEventScript(int eventType, int virtualKey, int character) override;
    CEvent* FindEvent(const char* name) override;
    // The solid takes ownership of the event.
    void AddEvent(std::unique_ptr<CEvent> event) override;
    std::unique_ptr<CEvent> TakeEvent(CEvent* event) override;
    // Object-to-world from the body; nothing is written without a body.
    void GetTransform(Matrix4& out) override;

    CScene* GetScene() const { return m_scene; }
    CPhysBody* GetBody() const { return m_body.get(); }

    // Body parameters.
    void SetMass(float m);
    float GetMass() const { return m_mass; }
    // A change rebuilds an existing body.
    void SetFixed(bool fixed);
    bool IsFixed() const { return m_fixed != 0; }
    void SetStiffness(float s);
    float GetStiffness() const { return m_stiffness; }
    void SetRoughness(float r);
    float GetRoughness() const { return m_roughness; }

    // Pose and velocities (angles in degrees).
    void SetPosition(const Point& p);
    Point GetPosition();
    void SetRotation(const Point& degrees);
    Point GetRotation();
    void SyncFromBody();
    // Comes on top of the body's current velocity.
    void SetVelocity(const Point& v);
    Point GetVelocity() const { return m_velocity; }
    void SetAngularVelocity(const Point& w);
    Point GetAngularVelocity() const { return m_angularVelocity; }
    // Into [-180, 180] keeping the fraction.
    static void WrapAngle(float& angle);
    bool HasPosition() const { return m_hasPosition != 0; }
    void SetHasPosition(bool has) { m_hasPosition = has ? 1 : 0; }
    bool IsInsideLimit() const { return m_insideLimit != 0; }
    void SetInsideLimit(bool inside) { m_insideLimit = inside ? 1 : 0; }

    // Physics body.
    void BuildVolumeShape();
    void CreateBody();
    // Deletes the body and its template; joints and springs that used it go with it.
    void DestroyBody();
    void AddPendingLoad() { ++m_pendingLoads; }
    void RemovePendingLoad() { --m_pendingLoads; }
    // Exactly 0: a host that delivers inside the request takes the count to -1 for a moment.
    bool IsLoaded() const { return m_pendingLoads == 0; }
    int GetPendingLoads() const { return m_pendingLoads; }
    // Whether the scene counts this solid among those it waits for: set when the solid's element
    // ended with files still pending, cleared when the last one is released. The scene's count
    // goes down exactly for the solids it went up for.
    void SetSceneWaiting(bool waiting) { m_sceneWaiting = waiting; }
    bool IsSceneWaiting() const { return m_sceneWaiting; }

    // Forces (owned).
    void AddForce(std::unique_ptr<CForce> force);
    // Takes the force out of the list and hands it back.
    std::unique_ptr<CForce> RemoveForce(CForce* force);
    CForce* FindForce(const char* name) const;
    CForce* GetForce(int i) const;
    int GetForceCount() const { return int(m_forces.size()); }

    // Links (owned).
    void AddLink(std::unique_ptr<CLink> link);
    std::unique_ptr<CLink> RemoveLink(CLink* link);
    CLink* FindLink(const char* name) const;
    CLink* GetLink(int i) const;
    int GetLinkCount() const { return int(m_links.size()); }

    // Collision volume (owned).
    void SetVolume(std::unique_ptr<CVol> volume);
    CVol* GetVolume() const { return m_volume.get(); }
    CVol* FindVolume(const char* name) const;
    // Deletes the volume; a body made from it is made again without one (it then meets nothing).
    void DeleteVolume();

    // Particle systems (owned).
    void AddParticleSystem(std::unique_ptr<CParticleSystem> system);
    std::unique_ptr<CParticleSystem> RemoveParticleSystem(CParticleSystem* system);
    int GetParticleSystemCount() const { return int(m_particleSystems.size()); }
    CParticleSystem* GetParticleSystem(int i) const;
    CParticleSystem* FindParticleSystem(const char* name) const;
    void DeleteParticleSystems();

    // Deformers (owned).
    void AddDeformer(std::unique_ptr<CDeformer> deformer);
    std::unique_ptr<CDeformer> RemoveDeformer(CDeformer* deformer);
    int GetDeformerCount() const { return int(m_deformers.size()); }
    CDeformer* GetDeformer(int i) const;
    CDeformer* FindDeformer(const char* name) const;
    void DeleteDeformers();

    // Events (owned).
    CEvent* GetEvent(int i) const;
    int GetEventCount() const { return int(m_events.size()); }
    bool HasUserEvents() const { return m_hasUserEvents != 0; }

    // Proximity states of the events that test this solid: 0 inside, 1 outside, 2 not yet known.
    int GetProximityState(CProximityEvent* event);
    void SetProximityState(CProximityEvent* event, int state);
    void ForgetProximityTarget(CProximityEvent* event);

    // Page-script calls of the solid's own events.
    std::string GetMouseEventScript(int eventType, int x, int y);

    // Whoever keeps a pointer to this solid without owning it (a link's, a spring's or a
    // camera's target, the renderer's camera) is told once before the solid goes; registering
    // twice counts once.
    void AddObserver(CSolidObserver& observer);
    void RemoveObserver(CSolidObserver& observer);

protected:
    // The orientation for the kit: each angle wrapped and turned into radians.
    PhysQuat KitOrientation() const;
    // Puts the body at the pose, keeping its velocities.
    void MoveBody(const PhysQuat& orientation, const PhysVec3& position);

    std::unique_ptr<CPhysBody> m_body;
    std::unique_ptr<PhysTemplate> m_template;
    std::vector<std::unique_ptr<CParticleSystem>> m_particleSystems;
    CScene* m_scene = nullptr; // not owned
    unsigned char m_insideLimit = 0;
    std::vector<std::unique_ptr<CEvent>> m_events;
    unsigned char m_hasPosition = 0;
    std::vector<std::unique_ptr<CLink>> m_links;
    std::vector<std::unique_ptr<CForce>> m_forces;
    std::unique_ptr<CVol> m_volume;
    std::vector<std::unique_ptr<CDeformer>> m_deformers;
    unsigned char m_hasUserEvents = 0;
    std::vector<std::pair<CProximityEvent*, int>> m_proximityStates;
    Point m_rotation;
    Point m_position;
    Point m_angularVelocity;
    Point m_velocity;
    unsigned char m_fixed = 0;
    float m_mass = 1.0f;
    float m_stiffness = 1.0f;
    float m_roughness = 0.0f;
    int m_pendingLoads = 0;
    bool m_sceneWaiting = false;
    std::vector<CSolidObserver*> m_observers; // not owned

private:
    // Tells every observer, last registered first; each is deregistered as it is told. The
    // destructor calls it first, while the solid is still whole.
    void TellObserversGoing();
};
