#include "core/Scene.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>

#include "core/events/CollideEvent.h"
#include "core/geoms/EnvMap.h"
#include "core/events/Event.h"
#include "core/events/EventRef.h"
#include "core/forces/Force.h"
#include "core/geoms/Geom.h"
#include "core/settings/Limit.h"
#include "core/links/Link.h"
#include "core/particles/ParticleSystem.h"
#include "core/particles/Deformer.h"
#include "core/events/ProximityEvent.h"
#include "core/settings/SceneSetting.h"
#include "core/solids/Solid.h"
#include "core/events/TimerEvent.h"
#include "core/events/UserEvent.h"
#include "core/volumes/Vol.h"
#include "core/volumes/VolPlan.h"
#include "math/NumberText.h"
#include "math/ProbeTable.h"
#include "platform/physics/PhysicsKit.h"

namespace {

std::uint64_t name_hash(const char* name)
{
    return std::hash<std::string_view>{}(name);
}

bool same_name(const CSceneElement* e, const char* name)
{
    return e && name && std::strcmp(e->GetName(), name) == 0;
}

bool is_reference(const CEvent* event)
{
    return dynamic_cast<const CEventRef*>(event) != nullptr;
}

template <class T>
void erase_all(std::vector<T*>& list, const T* item)
{
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// Looked for from the end: a page's script removes what it added last far more often than the
// first item of a large scene, and the items after it are all that move.
template <class T>
std::unique_ptr<T> take_out(std::vector<std::unique_ptr<T>>& list, const T* item)
{
    for (auto it = list.end(); it != list.begin();) {
        --it;
        if (it->get() == item) {
            std::unique_ptr<T> taken = std::move(*it);
            list.erase(it);
            return taken;
        }
    }
    return nullptr;
}

bool is_global_kind(int kind)
{
    return kind == KIND_DAMPING_FORCE || kind == KIND_GRAVITY_FORCE || kind == KIND_EXPLODE_FORCE ||
           kind == KIND_WIND_FORCE;
}

} // namespace

CSceneObserver::~CSceneObserver() = default;

CScene::CScene() : m_surfaceCache(std::make_unique<CPhysSurfaceCache>())
{
    m_kind = KIND_SCENE;
    m_running = 0;
    Initialize();
}

CScene::~CScene()
{
    Clear();
}

void CScene::Initialize()
{
    m_ambientLight = 0.2f;
    m_nextObjectId = 1;
    m_pendingLoads = 0;
    m_loaded = 1;
    m_clockChanged = 0;
    m_onLoadPending = 1;
    m_sceneTime = 0;
    m_pausedTime = 0;
    m_startTick = -1;
    m_started = 0;
    m_stopTaken = 0;
    m_userEventCount = 0;
    m_jointCount = 0;
    m_cameraCount = 0;
    m_environment = CPhysEnvironment::Create();
    if (m_environment)
        m_environment->SetGravity({0.0, 0.0, 0.0});
}

void CScene::Clear()
{
    if (m_observer)
        m_observer->OnSceneCleared(this);
    m_globalForces.clear();
    m_proximityEvents.clear();
    m_collideEvents.clear();
    m_timerEvents.clear();
    m_userEvents.clear();
    m_ownedEvents.clear();
    m_settings.clear();
    // The world goes with the solids: their bodies' pairs and contacts go at once, not body by body.
    if (m_environment)
        m_environment->BeginTeardown();
    m_solids.clear();
    m_nameSlots = {}; // the next scene may be far smaller
    m_namedCount = 0;
    m_laterOfName.clear();
    m_lastFound = nullptr;
    m_name.clear();
    m_onLoad.clear();
    m_environment.reset();
}

// --- solids

void CScene::AddSolid(std::unique_ptr<CSolid> solid)
{
    if (!solid)
        return;
    solid->SetObjectId(m_nextObjectId++);
    // Joints it brought along count like those added once it belongs here.
    bool joints = solid->GetLinkCount() > 0;
    for (int i = 0; !joints && i < solid->GetForceCount(); ++i)
        joints = solid->GetForce(i)->IsKind(KIND_SPRING_FORCE);
    if (joints)
        CountJoint();
    if (solid->IsKind(KIND_SOLID_CAMERA))
        ++m_cameraCount;
    if (2 * (m_namedCount + 1) > m_nameSlots.size())
        GrowNameSlots();
    const std::uint64_t hash = name_hash(solid->GetName());
    const std::size_t slot = NameSlotOf(solid->GetName(), hash);
    if (m_nameSlots[slot].solid) {
        m_laterOfName[solid->GetName()].push_back(solid.get());
    } else {
        m_nameSlots[slot] = NameSlot{hash, solid.get()};
        ++m_namedCount;
    }
    m_solids.push_back(std::move(solid));
}

std::size_t CScene::NameSlotOf(const char* name, std::uint64_t hash) const
{
    const std::size_t mask = m_nameSlots.size() - 1;
    std::size_t i = hash & mask;
    for (; m_nameSlots[i].solid; i = (i + 1) & mask) {
        if (m_nameSlots[i].hash == hash && std::strcmp(m_nameSlots[i].solid->GetName(), name) == 0)
            break;
    }
    return i;
}

void CScene::GrowNameSlots()
{
    std::vector<NameSlot> old = std::move(m_nameSlots);
    m_nameSlots.assign(std::max<std::size_t>(16, 2 * old.size()), NameSlot());
    const std::size_t mask = m_nameSlots.size() - 1;
    for (const NameSlot& slot : old) {
        if (!slot.solid)
            continue;
        std::size_t i = slot.hash & mask;
        while (m_nameSlots[i].solid)
            i = (i + 1) & mask;
        m_nameSlots[i] = slot;
    }
}

void CScene::TakeNameSlot(std::size_t hole)
{
    close_probe_gap(
        m_nameSlots, hole, [](const NameSlot& slot) { return slot.solid != nullptr; },
        [](const NameSlot& slot) { return slot.hash; });
    --m_namedCount;
}

void CScene::RemoveSolid(CSolid* solid)
{
    std::unique_ptr<CSolid> owned = take_out(m_solids, solid);
    if (!owned)
        return;
    if (m_lastFound == solid)
        m_lastFound = nullptr;
    if (!m_nameSlots.empty()) {
        const std::size_t slot = NameSlotOf(solid->GetName(), name_hash(solid->GetName()));
        auto later = m_laterOfName.find(solid->GetName());
        if (m_nameSlots[slot].solid == solid) {
            // The next solid of the name, in scene order, becomes the first.
            if (later != m_laterOfName.end()) {
                m_nameSlots[slot].solid = later->second.front();
                later->second.erase(later->second.begin());
                if (later->second.empty())
                    m_laterOfName.erase(later);
            } else {
                TakeNameSlot(slot);
            }
        } else if (later != m_laterOfName.end()) {
            std::erase(later->second, solid);
            if (later->second.empty())
                m_laterOfName.erase(later);
        }
    }
    if (m_observer)
        m_observer->OnSolidRemoved(solid);
    // A solid that still waited for files no longer holds the scene back.
    if (solid->IsSceneWaiting())
        RemovePendingLoad();
    for (int i = 0; i < solid->GetEventCount(); ++i) {
        CEvent* e = solid->GetEvent(i);
        int type = e->GetEventType();
        if (type == EVENT_TIMER || type == EVENT_COLLIDE || type == EVENT_PROXIMITY)
            UnfileEvent(e);
    }
    owned.reset();
}

CSolid* CScene::FindSolid(const char* name) const
{
    if (!name)
        return nullptr;
    // A solid added later never comes before the first of its name, so the last answer holds
    // until that solid leaves.
    if (m_lastFound && std::strcmp(m_lastFound->GetName(), name) == 0)
        return m_lastFound;
    if (m_nameSlots.empty())
        return nullptr;
    CSolid* found = m_nameSlots[NameSlotOf(name, name_hash(name))].solid;
    if (found)
        m_lastFound = found;
    return found;
}

CSolid* CScene::GetSolid(int i) const
{
    if (i < 0 || i >= int(m_solids.size()))
        return nullptr;
    return m_solids[std::size_t(i)].get();
}

CSolid* CScene::FindSolidById(std::int32_t id) const
{
    for (const auto& s : m_solids) {
        if (s->GetObjectId() == id)
            return s.get();
    }
    return nullptr;
}

CSceneElement* CScene::FindSolidOrLink(const char* name) const
{
    if (!name)
        return nullptr;
    for (const auto& s : m_solids) {
        if (std::strcmp(s->GetName(), name) == 0)
            return s.get();
        if (CLink* link = s->FindLink(name))
            return link;
    }
    return nullptr;
}

bool CScene::ContainsSolid(const CSceneElement* element) const
{
    if (!element)
        return false;
    for (const auto& s : m_solids) {
        if (s.get() == element)
            return true;
    }
    return false;
}

// --- scene-wide forces

std::unique_ptr<CForce> CScene::AddGlobalForce(std::unique_ptr<CForce> force)
{
    if (!force || !is_global_kind(force->GetKind()))
        return force;
    m_globalForces.push_back(std::move(force));
    return nullptr;
}

std::unique_ptr<CForce> CScene::RemoveGlobalForce(CForce* force)
{
    if (!force || !is_global_kind(force->GetKind()))
        return nullptr;
    std::unique_ptr<CForce> taken = take_out(m_globalForces, force);
    if (force->IsKind(KIND_GRAVITY_FORCE) && m_environment)
        m_environment->SetGravity({0.0, 0.0, 0.0});
    return taken;
}

CForce* CScene::FindGlobalForce(const char* name) const
{
    for (const auto& f : m_globalForces) {
        if (same_name(f.get(), name))
            return f.get();
    }
    return nullptr;
}

CForce* CScene::GetGlobalForce(int i) const
{
    if (i < 0 || i >= int(m_globalForces.size()))
        return nullptr;
    return m_globalForces[std::size_t(i)].get();
}

// --- settings

std::unique_ptr<CSceneSetting> CScene::AddSetting(std::unique_ptr<CSceneSetting> setting)
{
    if (!setting)
        return nullptr;
    if (FindSetting(setting->GetName()))
        return setting;
    if (setting->IsKind(KIND_LIMIT))
        AddLimitWalls(static_cast<const CLimit&>(*setting));
    m_settings.push_back(std::move(setting));
    return nullptr;
}

void CScene::AddLimitWalls(const CLimit& limit)
{
    struct Wall {
        const char* name;
        bool atMax;
        Point rotation;
    } walls[] = {
        {"InternalLimitGround", false, Point(0, 0, 0)},      {"InternalLimitCeiling", true, Point(0, 0, 180)},
        {"InternalLimitWallLeft", false, Point(0, 0, -90)},  {"InternalLimitWallRight", true, Point(0, 0, 90)},
        {"InternalLimitForeground", true, Point(90, 0, 0)},  {"InternalLimitBackground", false, Point(-90, 0, 0)},
    };
    int effect = limit.GetEffect();
    for (const Wall& w : walls) {
        auto solid = std::make_unique<CSolid>(w.name, this);
        solid->SetPosition(w.atMax ? limit.GetMax() : limit.GetMin());
        solid->SetRotation(w.rotation);
        solid->SetFixed(true);
        if (effect == CLimit::EFFECT_COLLIDABLE || effect == CLimit::EFFECT_NONE)
            solid->SetVolume(std::make_unique<CVolPlan>());
        CSolid* raw = solid.get();
        AddSolid(std::move(solid));
        raw->BuildVolumeShape();
        raw->CreateBody();
    }
}

CSceneSetting* CScene::FindSetting(const char* name) const
{
    for (const auto& s : m_settings) {
        if (same_name(s.get(), name))
            return s.get();
    }
    return nullptr;
}

CSceneSetting* CScene::GetSetting(int i) const
{
    if (i < 0 || i >= int(m_settings.size()))
        return nullptr;
    return m_settings[std::size_t(i)].get();
}

CLimit* CScene::FindLimit() const
{
    for (const auto& s : m_settings) {
        if (s->IsKind(KIND_LIMIT))
            return static_cast<CLimit*>(s.get());
    }
    return nullptr;
}

// --- events

void CScene::FileEvent(CEvent* event)
{
    if (!event)
        return;
    switch (event->GetEventType()) {
    case EVENT_TIMER: m_timerEvents.push_back(event); break;
    case EVENT_COLLIDE: m_collideEvents.push_back(event); break;
    case EVENT_PROXIMITY: m_proximityEvents.push_back(event); break;
    default:
        m_userEvents.push_back(event);
        // A reference answers nothing, so it gives the view no reason to pick on mouse moves.
        if (!is_reference(event))
            CountUserEvent();
        break;
    }
}

void CScene::UnfileEvent(CEvent* event)
{
    if (!event)
        return;
    switch (event->GetEventType()) {
    case EVENT_TIMER: erase_all(m_timerEvents, event); break;
    case EVENT_COLLIDE: erase_all(m_collideEvents, event); break;
    case EVENT_PROXIMITY:
        erase_all(m_proximityEvents, event);
        for (const auto& s : m_solids)
            s->ForgetProximityTarget(static_cast<CProximityEvent*>(event));
        break;
    default:
        if (!is_reference(event) && std::find(m_userEvents.begin(), m_userEvents.end(), event) != m_userEvents.end())
            --m_userEventCount;
        erase_all(m_userEvents, event);
        break;
    }
}

void CScene::AddEvent(std::unique_ptr<CEvent> event)
{
    if (!event)
        return;
    event->SetOwner(this);
    FileEvent(event.get());
    m_ownedEvents.push_back(std::move(event));
}

std::unique_ptr<CEvent> CScene::TakeEvent(CEvent* event)
{
    std::unique_ptr<CEvent> owned = take_out(m_ownedEvents, event);
    if (owned)
        UnfileEvent(event);
    return owned;
}

CEvent* CScene::FindEvent(const char* name)
{
    for (auto* list : {&m_timerEvents, &m_userEvents, &m_proximityEvents, &m_collideEvents}) {
        for (CEvent* e : *list) {
            if (same_name(e, name))
                return e;
        }
    }
    return nullptr;
}

CTimerEvent* CScene::GetTimerEvent(int i) const
{
    if (i < 0 || i >= int(m_timerEvents.size()))
        return nullptr;
    return static_cast<CTimerEvent*>(m_timerEvents[std::size_t(i)]);
}

int CScene::GetCheckedEventCount() const
{
    return int(m_collideEvents.size() + m_proximityEvents.size());
}

// --- page scripts

std::string CScene::GetCollisionEventScript()
{
    std::string script;
    for (CEvent* e : m_collideEvents) {
        auto* collide = static_cast<CCollideEvent*>(e);
        const CSceneElement* owner = collide->GetOwner();
        for (int i = 0; i < collide->GetPendingCount(); ++i)
            script += FormatScriptCall({collide->GetHandler(), owner ? owner->GetName() : "", collide->GetName(),
                                        collide->GetPending(i)});
        collide->ClearPending();
    }
    return script;
}

void CScene::ProximityTest(CEvent* event, CSolid* owner, CSolid* tested, std::string& script)
{
    auto* prox = static_cast<CProximityEvent*>(event);
    Point centre = (!prox->GetTargetText().empty() && owner) ? owner->GetPosition() : prox->GetPoint();
    float d = centre.Distance(tested->GetPosition());
    int state = d <= prox->GetRadius() ? 0 : 1;
    int previous = tested->GetProximityState(prox);
    bool call = false;
    switch (prox->GetWhen()) {
    case CProximityEvent::WHEN_IN: call = state == 0 && previous != 0; break;
    case CProximityEvent::WHEN_OUT: call = state == 1 && previous != 1; break;
    default: call = state != previous; break;
    }
    tested->SetProximityState(prox, state);
    if (call) {
        const CSceneElement* ownerElement = prox->GetOwner();
        script += FormatScriptCall(
            {prox->GetHandler(), ownerElement ? ownerElement->GetName() : "", prox->GetName(), tested->GetName()});
    }
}

std::string CScene::GetProximityEventScript()
{
    std::string script;
    for (CEvent* e : m_proximityEvents) {
        auto* prox = static_cast<CProximityEvent*>(e);
        if (!prox->GetOwner())
            continue;
        CSolid* owner = dynamic_cast<CSolid*>(prox->GetOwner());
        if (owner) {
            const std::string& target = prox->GetTargetText();
            if (target.empty()) {
                ProximityTest(prox, owner, owner, script);
            } else if (target == "all") {
                for (std::size_t i = 0; i < m_solids.size(); ++i) {
                    if (m_solids[i].get() != owner)
                        ProximityTest(prox, owner, m_solids[i].get(), script);
                }
            } else {
                for (int i = 0; i < prox->GetTargetNameCount(); ++i) {
                    std::string name = prox->GetTargetName(i);
                    if (CSolid* s = FindSolid(name.c_str()))
                        ProximityTest(prox, owner, s, script);
                }
            }
        } else {
            for (std::size_t i = 0; i < m_solids.size(); ++i)
                ProximityTest(prox, nullptr, m_solids[i].get(), script);
        }
    }
    return script;
}

std::string CScene::GetMouseEventScript(int eventType, int x, int y)
{
    std::string script;
    for (CEvent* e : m_userEvents) {
        if (e->GetEventType() != eventType)
            continue;
        const CSceneElement* owner = e->GetOwner();
        script += FormatScriptCall(
            {e->GetHandler(), owner ? owner->GetName() : "", e->GetName(), text_format_d(x), text_format_d(y)});
    }
    return script;
}

std::string CScene::GetKeyEventScript(int eventType, int virtualKey, int character)
{
    std::string script;
    for (CEvent* e : m_userEvents) {
        if (e->GetEventType() != eventType)
            continue;
        if (!static_cast<CUserEvent*>(e)->MatchesKey(virtualKey, character))
            continue;
        script += FormatScriptCall({e->GetHandler(), GetName(), e->GetName()});
    }
    return script;
}

// --- clock

void CScene::Simulate(std::int32_t tick)
{
    // Clock readings wrap around; the differences are taken modulo 2^32 like the readings.
    auto u = [](std::int32_t v) { return std::uint32_t(v); };
    if (!m_started) {
        // A clock that has not started has nothing to pause: switching it on and off before the
        // first running tick leaves the scene at time 0.
        m_clockChanged = 0;
        if (!m_running)
            return;
        m_started = 1;
        m_startTick = tick;
        m_pausedTime = 0;
    }
    if (m_running) {
        if (m_clockChanged) {
            m_clockChanged = 0;
            m_pausedTime = std::int32_t(u(tick) - u(m_sceneTime) - u(m_startTick));
        }
        m_sceneTime = std::int32_t(u(tick) - (u(m_pausedTime) + u(m_startTick)));
        if (m_environment)
            m_environment->SimulateUntil(m_sceneTime * 0.001);
    } else {
        if (m_clockChanged) {
            m_clockChanged = 0;
            m_sceneTime = std::int32_t(u(tick) - u(m_startTick) - u(m_pausedTime));
        }
        m_pausedTime = std::int32_t(u(tick) - u(m_startTick) - u(m_sceneTime));
    }
}

std::string CScene::TakeSimulationStop()
{
    if (m_stopTaken || !m_environment || m_environment->GetStopReason().empty())
        return {};
    m_stopTaken = 1;
    return m_environment->GetStopReason();
}

void CScene::SetRunning(bool running)
{
    std::int32_t r = running ? 1 : 0;
    if (r != m_running)
        m_clockChanged = 1;
    m_running = r;
}

void CScene::AddPendingLoad()
{
    ++m_pendingLoads;
    m_loaded = 0;
}

void CScene::RemovePendingLoad()
{
    --m_pendingLoads;
    if (m_pendingLoads <= 0) {
        m_pendingLoads = 0;
        m_loaded = 1;
    }
}

void CScene::SetAmbientLight(float v)
{
    if (v >= 0.0f && v <= 1.0f)
        m_ambientLight = v;
}

// --- look-up

CSceneElement* CScene::FindElement(const char* name)
{
    if (!name)
        return nullptr;
    if (std::strcmp(GetName(), name) == 0)
        return this;
    if (CSolid* s = FindSolid(name))
        return s;
    if (CEvent* e = FindEvent(name))
        return e;
    if (CSceneSetting* s = FindSetting(name))
        return s;
    if (CForce* f = FindGlobalForce(name))
        return f;
    for (const auto& solid : m_solids) {
        if (CGeom* g = solid->FindGeometry(name))
            return g;
        CGeom* geom = solid->GetGeometry();
        if (geom && same_name(geom->GetEnvMap(), name))
            return geom->GetEnvMap();
        if (CVol* v = solid->FindVolume(name))
            return v;
        if (CForce* f = solid->FindForce(name))
            return f;
        if (CLink* l = solid->FindLink(name))
            return l;
        if (CEvent* e = solid->FindEvent(name))
            return e;
        if (CDeformer* d = solid->FindDeformer(name))
            return d;
        if (CParticleSystem* p = solid->FindParticleSystem(name))
            return p;
    }
    return nullptr;
}
