#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/EventTarget.h"
#include "core/SceneLimits.h"

class CEvent;
class CForce;
class CLimit;
class CPhysEnvironment;
class CPhysSurfaceCache;
class CScene;
class CSceneSetting;
class CSolid;
class CTimerEvent;

// Told before the scene deletes one of its solids, so that the services around the scene (the
// download waiters, the page timers of its events) can let go of what belongs to it. Whoever
// points at a solid itself registers with that solid (CSolidObserver).
class CSceneObserver {
public:
    virtual ~CSceneObserver();
    virtual void OnSolidRemoved(CSolid* solid) = 0;
    // Told before Clear deletes everything.
    virtual void OnSceneCleared(CScene* scene) = 0;
};

// The world: the physics environment, the solids, the scene-wide forces, the settings and the
// events, the simulation clock, and the page-script calls of scene events.
class CScene : public CEventTarget {
public:
    CScene();
    ~CScene() override;

    std::string GetKeyEventScript(int eventType, int virtualKey, int character) override;
    CEvent* FindEvent(const char* name) override;
    // The scene's own events: owned, and filed like its solids' events.
    void AddEvent(std::unique_ptr<CEvent> event) override;
    std::unique_ptr<CEvent> TakeEvent(CEvent* event) override;
    // The index of events by type, which owns nothing: a solid's event is filed here once the
    // solid owns it, and unfiled before the solid lets it go.
    void FileEvent(CEvent* event);
    void UnfileEvent(CEvent* event);
    virtual int GetCheckedEventCount() const;

    // Defaults, empty lists, a new environment (gravity 0, base length 0.001).
    void Initialize();
    // Deletes everything the scene owns and destroys the environment.
    void Clear();
    CPhysEnvironment* GetEnvironment() const { return m_environment.get(); }
    // Box and cylinder volumes of equal sizes share their kit surface through it.
    CPhysSurfaceCache& GetSurfaceCache() { return *m_surfaceCache; }
    // What the scene's volumes and particle systems are charged to before they are made.
    CSceneLimits& GetLimits() { return m_limits; }

    // Solids (owned). AddSolid gives the next picking id.
    void AddSolid(std::unique_ptr<CSolid> solid);
    // Tells the observer and the solid's own observers (whatever points at it lets go), unfiles
    // its events and deletes it; costs the same in a scene of any size.
    void RemoveSolid(CSolid* solid);
    CSolid* FindSolid(const char* name) const;
    CSolid* GetSolid(int i) const;
    int GetSolidCount() const { return int(m_solids.size()); }
    CSolid* FindSolidById(std::int32_t id) const;
    // A solid of that name, else a link of a solid with that name.
    CSceneElement* FindSolidOrLink(const char* name) const;
    bool ContainsSolid(const CSceneElement* element) const;

    // Scene-wide forces (owned): only damping, gravity, explode and wind forces are filed.
    // Returns the force when it was not filed.
    std::unique_ptr<CForce> AddGlobalForce(std::unique_ptr<CForce> force);
    // Takes the force out (handed back); removing gravity resets the environment's gravity.
    std::unique_ptr<CForce> RemoveGlobalForce(CForce* force);
    CForce* FindGlobalForce(const char* name) const;
    CForce* GetGlobalForce(int i) const;
    int GetGlobalForceCount() const { return int(m_globalForces.size()); }

    // Settings (owned). A Limit adds its six wall solids. Returns the setting when it was not
    // filed (a setting of that name exists).
    std::unique_ptr<CSceneSetting> AddSetting(std::unique_ptr<CSceneSetting> setting);
    CSceneSetting* FindSetting(const char* name) const;
    CSceneSetting* GetSetting(int i) const;
    int GetSettingCount() const { return int(m_settings.size()); }
    CLimit* FindLimit() const;

    // Finishing a scene that brings no Limit or camera of its own (SceneFinishing.cpp).
    bool HasLimit() const { return FindLimit() != nullptr; }
    // A Limit "limit" around every solid's geometry box (translated by the solid's position, not
    // rotated), grown by 40 % of its size on every side; the zero box at the origin when no solid
    // has geometry.
    void AddAutomaticLimit();
    // Cameras that AddSolid has counted since the scene was initialised.
    int GetCameraCount() const { return m_cameraCount; }
    // A fixed camera "cam" looking at the centre of the (last) Limit from one half-diagonal
    // beyond its maximum corner, up along y.
    void AddDefaultCamera();

    CTimerEvent* GetTimerEvent(int i) const;
    int GetTimerEventCount() const { return int(m_timerEvents.size()); }
    void CountUserEvent() { ++m_userEventCount; }
    // Links and springs of the scene's solids, counted as they are added and forgotten only when
    // the scene is initialised again: while there is none, a new body has no partner joints to
    // look for among the other solids.
    void CountJoint() { ++m_jointCount; }
    bool MayHaveJoints() const { return m_jointCount > 0; }
    bool HasUserEvents() const { return m_userEventCount > 0; }

    // Page-script builders: calls made by FormatScriptCall, concatenated.
    std::string GetCollisionEventScript();
    std::string GetProximityEventScript();
    std::string GetMouseEventScript(int eventType, int x, int y);

    // Clock and loading (milliseconds of the window layer's clock).
    void Simulate(std::int32_t tick);
    // Why the physics environment stopped simulating (too many bodies inside each other), once:
    // empty before and after. The player tells the user.
    std::string TakeSimulationStop();
    // A piece or particle charge the scene refused (CSceneLimits), once: empty before and after.
    std::string TakeLimitRefusal() { return m_limits.TakeRefusal(); }
    void SetRunning(bool running);
    bool IsRunning() const { return m_running != 0; }
    std::int32_t GetTime() const { return m_sceneTime; }
    void AddPendingLoad();
    void RemovePendingLoad();
    bool IsLoaded() const { return m_loaded != 0; }
    int GetPendingLoads() const { return m_pendingLoads; }
    bool IsOnLoadPending() const { return m_onLoadPending != 0; }
    void SetOnLoadPending(bool pending) { m_onLoadPending = pending ? 1 : 0; }

    // Only values in [0, 1] are taken.
    void SetAmbientLight(float v);
    float GetAmbientLight() const { return m_ambientLight; }
    void SetOnLoad(const char* text) { m_onLoad = text ? text : ""; }
    const std::string& GetOnLoad() const { return m_onLoad; }

    // One observer (the player); not owned.
    void SetObserver(CSceneObserver* observer) { m_observer = observer; }

    // Any element by name: the scene, a solid, an event, a setting, a scene-wide force, then
    // solid by solid its geometry, environment map, volume, force, link, event, deformer and
    // particle system.
    CSceneElement* FindElement(const char* name);

private:
    void AddLimitWalls(const CLimit& limit);
    void ProximityTest(CEvent* event, CSolid* owner, CSolid* tested, std::string& script);

    std::unique_ptr<CPhysEnvironment> m_environment;
    std::unique_ptr<CPhysSurfaceCache> m_surfaceCache;
    CSceneLimits m_limits;
    float m_ambientLight = 0.2f;
    std::vector<CEvent*> m_proximityEvents;
    std::vector<CEvent*> m_collideEvents;
    std::vector<CEvent*> m_timerEvents;
    std::vector<CEvent*> m_userEvents;
    std::vector<std::unique_ptr<CEvent>> m_ownedEvents;
    std::int32_t m_nextObjectId = 1;
    std::vector<std::unique_ptr<CSceneSetting>> m_settings;
    std::vector<std::unique_ptr<CForce>> m_globalForces;
    std::vector<std::unique_ptr<CSolid>> m_solids;
    // The first solid of each name, so that FindSolid costs the same in a scene of any size (a
    // solid keeps the name it was added with): an open-addressed table of small slots, at most
    // half full, which a large scene's load fills without a node or a cache miss per solid
    // beyond the slot's. Later solids of a name already taken wait, in scene order, in
    // m_laterOfName (rare).
    struct NameSlot {
        std::uint64_t hash = 0;
        CSolid* solid = nullptr; // null: empty
    };
    std::vector<NameSlot> m_nameSlots;
    std::size_t m_namedCount = 0;
    std::unordered_map<std::string, std::vector<CSolid*>> m_laterOfName;
    // The answer of the last FindSolid that found one: the readers ask for the same owner once
    // per part of a solid.
    mutable CSolid* m_lastFound = nullptr;
    // The slot of the first solid named name (hash its hash), or the empty slot that ends its run.
    std::size_t NameSlotOf(const char* name, std::uint64_t hash) const;
    void GrowNameSlots();
    void TakeNameSlot(std::size_t hole);
    std::int32_t m_pendingLoads = 0;
    unsigned char m_loaded = 1;
    std::int32_t m_running = 0;
    unsigned char m_clockChanged = 0;
    unsigned char m_onLoadPending = 1;
    std::string m_onLoad;
    std::int32_t m_sceneTime = 0;
    std::int32_t m_pausedTime = 0;
    std::int32_t m_startTick = -1;
    unsigned char m_started = 0; // the first running tick has been seen
    unsigned char m_stopTaken = 0; // the environment's stop was handed on
    std::int32_t m_userEventCount = 0;
    std::int32_t m_jointCount = 0;
    std::int32_t m_cameraCount = 0;
    CSceneObserver* m_observer = nullptr;
};
