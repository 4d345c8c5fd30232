#include "platform/physics/BulletEnvironment.h"

#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>
#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <LinearMath/btAabbUtil2.h>
#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>

#include "platform/physics/BulletAbandonedWorld.h"
#include "platform/physics/BulletAllocation.h"
#include "platform/physics/BulletBody.h"
#include "platform/physics/BulletBroadphase.h"
#include "platform/physics/BulletConstraint.h"
#include "platform/physics/BulletDispatcher.h"
#include "platform/physics/BulletDragActuator.h"
#include "platform/physics/BulletKitSettings.h"
#include "platform/physics/BulletSolverSettings.h"
#include "platform/physics/BulletLink.h"
#include "platform/physics/BulletSolver.h"
#include "platform/physics/BulletRelease.h"
#include "platform/physics/BulletRotationMotor.h"
#include "platform/physics/BulletSpring.h"
#include "platform/physics/BulletSurface.h"
#include "platform/physics/BulletWorld.h"

namespace {

// Bodies entering at once from this many on are built into the broad phase in one pass.
constexpr std::size_t kBulkEntry = 256;

template <class T>
void slot_add(std::vector<T*>& list, T& item)
{
    item.m_envSlot = list.size();
    list.push_back(&item);
}

template <class T>
void slot_remove(std::vector<T*>& list, T& item)
{
    const std::size_t i = item.m_envSlot;
    if (i >= list.size() || list[i] != &item) {
        return;
    }
    list[i] = list.back();
    list[i]->m_envSlot = i;
    list.pop_back();
}

CBulletBody* body_of(const btCollisionObject* object)
{
    return object ? static_cast<CBulletBody*>(object->getUserPointer()) : nullptr;
}

// Bullet's configuration without its pool of 4,096 contact manifolds (6 MB written at every start):
// the kit's dispatcher keeps its manifolds in blocks of its own. (A pool of none is not allowed.)
btDefaultCollisionConstructionInfo kit_collision_construction()
{
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 1;
    return info;
}

// Sensors take their sets from the bounding boxes, so their pairs skip the narrow phase.
void near_callback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info)
{
    const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (!a->hasContactResponse() || !b->hasContactResponse()) {
        return;
    }
    btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}

}  // namespace

CPhysEnvironment::~CPhysEnvironment() = default;

std::unique_ptr<CPhysEnvironment> CPhysEnvironment::Create()
{
    phys_use_kit_allocation();
    return std::make_unique<CBulletEnvironment>();
}

CBulletEnvironment::CBulletEnvironment()
    : m_bodyStore(std::make_unique<CBulletBodyStore>()),
      m_configuration(std::make_unique<btDefaultCollisionConfiguration>(kit_collision_construction())),
      m_dispatcher(std::make_unique<CBulletDispatcher>(m_configuration.get())),
      m_broadphase(std::make_unique<CBulletBroadphase>()),
      m_solver(std::make_unique<CBulletSolver>()),
      m_world(std::make_unique<CBulletWorld>(m_dispatcher.get(), m_broadphase.get(), m_solver.get(),
                                             m_configuration.get())),
      m_abandonedRecord(std::make_unique<CBulletAbandonedWorld>())
{
    m_world->setGravity(btVector3(0.0, 0.0, 0.0));
    m_dispatcher->setNearCallback(near_callback);
    apply_kit_solver_settings(m_world->getSolverInfo());
    // Fixed bodies keep their bounding boxes until they are moved (CBulletBody::SetPose renews
    // them), so a step costs nothing for the fixed part of a scene.
    m_world->setForceUpdateAllAabbs(false);
    // Two hulls that meet find the axis that parts them from their faces and edges, and touch
    // along the whole face they meet on at once: from a single deepest point, a body landing flat
    // tipped about it, and an oblique landing turned it.
    m_world->getDispatchInfo().m_enableSatConvex = true;
}

CBulletEnvironment::~CBulletEnvironment()
{
    while (!m_links.empty()) {
        m_links.back()->Deactivate();
    }
    while (!m_bodies.empty()) {
        m_bodies.back()->Deactivate();
    }
    if (m_abandoned) {
        CBulletAbandonedWorld::Keep(std::move(m_abandonedRecord), std::move(m_configuration), std::move(m_dispatcher),
                                    std::move(m_broadphase), std::move(m_solver), std::move(m_world));
    }
}

void CBulletEnvironment::Abandon()
{
    // The kit's own records of pairs and contacts go; Bullet's (the pairs, their algorithms and
    // manifolds) stay as the failed step left them. No allocation here: memory has run out.
    m_abandoned = true;
    m_contacts.ForgetAll();
    m_sensorHits.clear();
    // The step may have stopped while bodies entered the world: none is in it for the kit now.
    for (CBulletBody* body : m_bodies) {
        body->SetWorldPlace(CBulletBody::WorldPlace::Outside);
        body->m_movableSlot = -1;
    }
    m_waiting.clear();
    m_entryOrder.clear();
}

void CBulletEnvironment::AddConstraint(btTypedConstraint& constraint, bool jointBodiesCollide)
{
    if (!m_abandoned) {
        m_world->addConstraint(&constraint, jointBodiesCollide);
    }
}

void CBulletEnvironment::RemoveConstraint(btTypedConstraint& constraint)
{
    if (!m_abandoned) {
        m_world->removeConstraint(&constraint);
    }
}

void CBulletEnvironment::RenewFixedBox(btRigidBody& rigid)
{
    if (!m_abandoned) {
        m_world->updateSingleAabb(&rigid);
    }
}

void CBulletEnvironment::SetGravity(const PhysVec3& g)
{
    if (!phys_is_finite(g)) {
        return;
    }
    m_gravity = g;
    m_world->setGravity(phys_to_bt(g));
    // Bullet passes a new gravity only to awake bodies; sleeping ones would keep the old one and
    // stay where they are.
    for (CBulletBody* body : m_bodies) {
        if (body->IsMovable()) {
            body->GetRigidBody()->setGravity(phys_to_bt(g));
            body->GetRigidBody()->activate(true);
        }
    }
}

PhysVec3 CBulletEnvironment::GetGravity() const
{
    return m_gravity;
}

void CBulletEnvironment::SimulateUntil(double t)
{
    if (m_stepping || !std::isfinite(t) || !(t > m_time)) {
        return;
    }
    const double jump = t - m_time;
    if (jump > kMaxJump) {
        m_skipped += jump - kMaxJump;
    }
    m_time = t;
    // Steps are counted from the start, so the state depends on the time reached only.
    const double simulated = m_time - m_skipped;
    long long target = static_cast<long long>(std::floor(simulated / kStep + 1e-7));
    target = std::min(target, m_steps + kMaxStepsPerCall);
    m_stepping = true;
    try {
        while (m_steps < target && m_stopReason.empty()) {
            SetContactLimits();
            EnterWaitingBodies();
            // Pairs are also found as bodies enter and as the page moves them between steps.
            if (StopAtContactLimits()) {
                break;
            }
            Step();
            ++m_steps;
            StopAtContactLimits();
        }
    } catch (const std::bad_alloc&) {
        // A step that could not get memory stops the simulation for good, as a limit passed does;
        // what it left half made in Bullet's world is not walked to give the contacts back.
        m_stopReason = "the memory ran out during a step";
        Abandon();
    }
    m_stepping = false;
}

int CBulletEnvironment::GetPairCount() const
{
    return m_broadphase->GetPairCount();
}

int CBulletEnvironment::GetManifoldCount() const
{
    return m_dispatcher->getNumManifolds();
}

void CBulletEnvironment::SetContactLimits()
{
    // Only bodies that can meet another count: a crowd of empty solids must not make room for a
    // heap elsewhere.
    long long bodies = m_broadphase->MeetingProxyCount();
    for (const CBulletBody* body : m_waiting) {
        int group = 0, mask = 0;
        body->GetWorldFilter(group, mask);
        bodies += group != 0 && mask != 0 ? 1 : 0;
    }
    m_limitBodies = bodies;
    const auto limit = [bodies](int perBody, int least) {
        return static_cast<int>(std::clamp<long long>(bodies * perBody, least, std::numeric_limits<int>::max()));
    };
    m_broadphase->SetPairLimit(limit(kPairsPerBody, kMinPairLimit));
    m_dispatcher->SetManifoldLimit(limit(kManifoldsPerBody, kMinManifoldLimit));
}

bool CBulletEnvironment::StopAtContactLimits()
{
    m_mostPairs = std::max(m_mostPairs, m_broadphase->GetPairCount());
    m_mostManifolds = std::max(m_mostManifolds, m_dispatcher->getNumManifolds());
    if (!m_broadphase->HasOverflowed() && !m_dispatcher->HasOverflowed()) {
        return false;
    }
    const std::string bodies = std::to_string(m_limitBodies);
    if (m_broadphase->HasOverflowed()) {
        m_stopReason = "too many bodies lie inside each other (more than " +
                       std::to_string(m_broadphase->GetPairLimit()) + " pairs overlap, the most for " + bodies +
                       " bodies)";
    } else if (m_dispatcher->GetPlacesLimit() > 0) {
        m_stopReason = "two bodies touch in too many places (more than " +
                       std::to_string(m_dispatcher->GetPlacesLimit()) + ", " + std::to_string(kContactsPerPiece) +
                       " for each of the " + std::to_string(m_dispatcher->GetPlacesPieces()) +
                       " pieces of the larger)";
    } else {
        m_stopReason = "too many bodies touch each other (more than " +
                       std::to_string(m_dispatcher->GetManifoldLimit()) + " contacts, the most for " + bodies +
                       " bodies)";
    }
    DropContactsForGood();
    return true;
}

void CBulletEnvironment::DropContactsForGood()
{
    // What the pairs held goes back now, and no pair is made again; the bodies stay where they
    // are.
    m_broadphase->DropAllPairs(*m_dispatcher);
    m_broadphase->SetPairLimit(0);
    m_dispatcher->ReleaseEmptyBlocks();
    m_contacts.ForgetAll();
    m_sensorHits.clear();
}

double CBulletEnvironment::GetTime() const
{
    return m_time;
}

double CBulletEnvironment::GetStep() const
{
    return kStep;
}

void CBulletEnvironment::Step()
{
    RunControllers();
    WakeLinkedBodies();
    BeginSpringPass();
    for (std::size_t i = 0; i < m_links.size(); ++i) {
        m_links[i]->PreStep(kStep);
    }
    for (CBulletBody* body : m_damped) {
        body->ApplyDamping(kStep);
    }
    HalveGravityAlongSprings(true);
    for (std::size_t i = 0; i < m_links.size(); ++i) {
        m_links[i]->Damp(kStep);
    }
    // No sub-steps: Bullet takes exactly one step of the given length.
    m_world->stepSimulation(kStep, 0, kStep);
    BeginSpringPass();
    for (std::size_t i = 0; i < m_links.size(); ++i) {
        m_links[i]->PostStep(kStep);
    }
    HalveGravityAlongSprings(false);
    m_contacts.Update(*m_world);
    KeepMovingBodiesAwake();
    if (!m_sensors.empty()) {
        FindSensorSets();
    }
    ReportImpacts();
}

void CBulletEnvironment::WakeLinkedBodies()
{
    m_woken.clear();
    for (CBulletLink* link : m_links) {
        link->WakePartner(m_woken);
    }
    // Each body is woken once, so the chains are followed in time linear in their links.
    while (!m_woken.empty()) {
        CBulletBody* body = m_woken.back();
        m_woken.pop_back();
        for (CBulletLink* link : body->GetLinks()) {
            link->WakePartner(m_woken);
        }
    }
}

void CBulletEnvironment::BeginSpringPass()
{
    ++m_springPass;
    m_springHeld.clear();
}

void CBulletEnvironment::HoldAlongLine(CBulletBody& body, const btVector3& direction)
{
    if (!body.IsMovable()) {
        return;
    }
    if (body.m_springPass != m_springPass) {
        body.m_springPass = m_springPass;
        body.m_springLineCount = 0;
        m_springHeld.push_back(&body);
    }
    if (body.m_springLineCount == 3) {
        return;
    }
    // Kept orthonormal, so that springs along one line count once.
    btVector3 rest = direction;
    for (int i = 0; i < body.m_springLineCount; ++i) {
        rest -= body.m_springLines[i] * body.m_springLines[i].dot(rest);
    }
    const double length = rest.length();
    if (length > 1e-6) {
        body.m_springLines[body.m_springLineCount++] = rest / length;
    }
}

void CBulletEnvironment::HalveGravityAlongSprings(bool before)
{
    for (CBulletBody* body : m_springHeld) {
        btRigidBody* rigid = body->GetRigidBody();
        // After the step only a body that handed back half before it (the pass before this one).
        if (!rigid->isActive() || (!before && body->m_gravityHalvedIn + 1 != m_springPass)) {
            continue;
        }
        const btVector3& gravity = rigid->getGravity();
        btVector3 along(0.0, 0.0, 0.0);
        for (int i = 0; i < body->m_springLineCount; ++i) {
            along += body->m_springLines[i] * body->m_springLines[i].dot(gravity);
        }
        const btVector3 half = along * (0.5 * kStep);
        rigid->setLinearVelocity(rigid->getLinearVelocity() + (before ? -half : half));
        if (before) {
            body->m_gravityHalvedIn = m_springPass;
        }
    }
}

void CBulletEnvironment::KeepMovingBodiesAwake()
{
    // Bullet counts how long each body has been slower than the sleep speeds and puts an island to
    // sleep when all its bodies have been so for two seconds. That time starts again here for a
    // body that is not at rest as a user sees it: one that touches nothing and moved or turned
    // away from where the time began, or one that touches another and moved further within a
    // second than settling does, or whose motion does not die away from one whole second of that
    // time to the next (BulletKitSettings.h). How far a body
    // moved in a second is the size of the box around the places it went through (a swing of a
    // shorter period spans the same each second, wherever it was when the second began), how much
    // it turned that of the box around its turns as quaternions (about half the angle); both are
    // compared squared.
    static const double stillCos = std::cos(0.5 * kStillTurn);
    static const int stepsPerSecond = static_cast<int>(std::lround(1.0 / kStep));
    const auto dies_away = [](double now, double before, double settled) {
        return now <= settled * settled || now < kSettlingShare * kSettlingShare * before;
    };
    const std::uint64_t update = m_contacts.GetUpdateCount();
    btAlignedObjectArray<btRigidBody*>& movable = m_world->getNonStaticRigidBodies();
    for (int i = 0; i < movable.size(); ++i) {
        btRigidBody* rigid = movable[i];
        const int state = rigid->getActivationState();
        if (state == ISLAND_SLEEPING || state == DISABLE_DEACTIVATION) {
            continue;
        }
        const btScalar slowFor = rigid->getDeactivationTime();
        if (slowFor < 0.5 * kStep) {
            continue; // not slow: its rest, if any, starts with its first slow step
        }
        CBulletBody* body = body_of(rigid);
        const btTransform& pose = rigid->getWorldTransform();
        const btVector3& origin = pose.getOrigin();
        btQuaternion orientation = pose.getRotation();
        if (orientation.dot(body->m_restOrientation) < 0.0) {
            orientation = -orientation;  // the same turn, on the side of the one the rest began with
        }
        const double place[7] = {origin.x(),      origin.y(),      origin.z(),     orientation.x(),
                                 orientation.y(), orientation.z(), orientation.w()};
        bool goesOn = false;
        if (slowFor < 1.5 * kStep) {
            // Slow for one step: a new start, with no second before to compare with.
            body->m_reachBefore = std::numeric_limits<double>::infinity();
            body->m_turnBefore = std::numeric_limits<double>::infinity();
        } else {
            if (body->m_touchedAt != update) {
                goesOn = (origin - body->m_restPosition).length2() > kStillDistance * kStillDistance ||
                         orientation.dot(body->m_restOrientation) < stillCos;
            }
            double reach = 0.0, turn = 0.0;
            for (int k = 0; k < 7; ++k) {
                body->m_lowest[k] = std::min(body->m_lowest[k], place[k]);
                body->m_highest[k] = std::max(body->m_highest[k], place[k]);
                const double size = body->m_highest[k] - body->m_lowest[k];
                (k < 3 ? reach : turn) += size * size;
            }
            turn *= 4.0;  // a quaternion turns by half the angle
            // Beyond what settling moves a body in a second, at once.
            goesOn = goesOn || reach > kRestDistance * kRestDistance || turn > kRestTurn * kRestTurn;
            if (!goesOn && ++body->m_restSteps % stepsPerSecond == 0) {
                goesOn = !dies_away(reach, body->m_reachBefore, kSettledDistance) ||
                         !dies_away(turn, body->m_turnBefore, kSettledTurn);
                body->m_reachBefore = reach;
                body->m_turnBefore = turn;
                std::copy(place, place + 7, body->m_lowest);
                std::copy(place, place + 7, body->m_highest);
            }
            if (!goesOn) {
                continue;
            }
            rigid->setDeactivationTime(0.0);
            if (state == WANTS_DEACTIVATION) {
                rigid->setActivationState(ACTIVE_TAG);
            }
        }
        body->m_restPosition = origin;
        body->m_restOrientation = orientation;
        body->m_restSteps = 0;
        std::copy(place, place + 7, body->m_lowest);
        std::copy(place, place + 7, body->m_highest);
    }
}

void CBulletEnvironment::RunControllers()
{
    for (std::size_t i = 0; i < m_sensors.size(); ++i) {
        CBulletBody* sensor = m_sensors[i];
        if (sensor->GetControllers().empty()) {
            continue;
        }
        m_controllerCalls = sensor->GetControllers();
        for (CPhysController* controller : m_controllerCalls) {
            // A controller may detach others, or the sensor itself may go, while they run.
            if (i >= m_sensors.size() || m_sensors[i] != sensor || !sensor->HasController(controller)) {
                continue;
            }
            controller->DoStep(kStep, sensor->OverlapSet());
        }
    }
}

void CBulletEnvironment::FindSensorSets()
{
    // A body belongs to a sensor's set while their bounding boxes overlap. The broad phase keeps
    // such pairs (its filter admits only tracked movable bodies), but drops stale ones late, so
    // the boxes are compared again here.
    m_sensorHits.clear();
    btOverlappingPairCache* cache = m_world->getPairCache();
    const int count = cache->getNumOverlappingPairs();
    const btBroadphasePair* pairs = cache->getOverlappingPairArrayPtr();
    for (int i = 0; i < count; ++i) {
        const btBroadphaseProxy* p0 = pairs[i].m_pProxy0;
        const btBroadphaseProxy* p1 = pairs[i].m_pProxy1;
        CBulletBody* a = body_of(static_cast<const btCollisionObject*>(p0->m_clientObject));
        CBulletBody* b = body_of(static_cast<const btCollisionObject*>(p1->m_clientObject));
        if (!a || !b || a->IsSensor() == b->IsSensor() ||
            !TestAabbAgainstAabb2(p0->m_aabbMin, p0->m_aabbMax, p1->m_aabbMin, p1->m_aabbMax)) {
            continue;
        }
        CBulletBody* sensor = a->IsSensor() ? a : b;
        CBulletBody* other = a->IsSensor() ? b : a;
        m_sensorHits.push_back({sensor->GetSerial(), other->GetSerial(), sensor, other});
    }
    for (CBulletBody* sensor : m_sensors) {
        sensor->OverlapSet().clear();
    }
    std::sort(m_sensorHits.begin(), m_sensorHits.end());
    for (const BulletBodyPair& hit : m_sensorHits) {
        hit.a->OverlapSet().push_back(hit.b);
    }
}

void CBulletEnvironment::ReportImpacts()
{
    const std::vector<BulletBodyPair>& started = m_contacts.Started();
    for (std::size_t i = 0; i < started.size(); ++i) {
        for (int side = 0; side < 2; ++side) {
            CBulletBody* own = side == 0 ? started[i].a : started[i].b;
            if (!own || own->GetListeners().empty()) {
                continue;
            }
            m_listenerCalls = own->GetListeners();
            for (CPhysCollisionListener* listener : m_listenerCalls) {
                // A listener may delete a body (the pair is then cleared) or remove other listeners.
                const BulletBodyPair& pair = started[i];
                if (!pair.a || !pair.b) {
                    break;
                }
                if (!own->HasListener(listener)) {
                    continue;
                }
                PhysCollision collision;
                collision.bodies[0] = own;
                collision.bodies[1] = own == pair.a ? pair.b : pair.a;
                listener->OnCollision(collision);
            }
        }
    }
    m_contacts.ClearStarted();
}

void CBulletEnvironment::RegisterBody(CBulletBody& body)
{
    slot_add(m_bodies, body);
}

void CBulletEnvironment::UnregisterBody(CBulletBody& body)
{
    LeaveWorld(body);
    slot_remove(m_bodies, body);
    if (body.m_dampedSlot != CBulletBody::kNotDamped) {
        TakeOutOfDamped(body);
    }
    m_contacts.Forget(body);
    for (CBulletBody* sensor : m_sensors) {
        auto& set = sensor->OverlapSet();
        set.erase(std::remove(set.begin(), set.end(), &body), set.end());
    }
    m_sensors.erase(std::remove(m_sensors.begin(), m_sensors.end(), &body), m_sensors.end());
}

void CBulletEnvironment::UpdateDamped(CBulletBody& body)
{
    const bool filed = body.m_dampedSlot != CBulletBody::kNotDamped;
    if (body.IsDamped() == filed) {
        return;
    }
    if (filed) {
        TakeOutOfDamped(body);
        return;
    }
    body.m_dampedSlot = m_damped.size();
    m_damped.push_back(&body);
}

void CBulletEnvironment::TakeOutOfDamped(CBulletBody& body)
{
    CBulletBody* last = m_damped.back();
    m_damped[body.m_dampedSlot] = last;
    last->m_dampedSlot = body.m_dampedSlot;
    m_damped.pop_back();
    body.m_dampedSlot = CBulletBody::kNotDamped;
}

void CBulletEnvironment::RegisterSensor(CBulletBody& body)
{
    if (std::find(m_sensors.begin(), m_sensors.end(), &body) == m_sensors.end()) {
        m_sensors.push_back(&body);
    }
}

void CBulletEnvironment::RegisterLink(CBulletLink& link)
{
    slot_add(m_links, link);
}

void CBulletEnvironment::UnregisterLink(CBulletLink& link)
{
    slot_remove(m_links, link);
}

void CBulletEnvironment::WakeTouching(const CBulletBody& body)
{
    if (m_abandoned) {
        return;
    }
    // Its partners in the broad phase: every body whose box overlaps its own, among them all that
    // touch it, found through its own pairs (a scene taken apart body by body does not walk every
    // contact of the world for each).
    const btBroadphaseProxy* proxy = body.GetRigidBody() ? body.GetRigidBody()->getBroadphaseHandle() : nullptr;
    if (!proxy || body.GetWorldPlace() != CBulletBody::WorldPlace::Inside) {
        return;
    }
    for (const btBroadphaseProxy* partner : m_broadphase->GetPartners(proxy)) {
        if (CBulletBody* other = body_of(static_cast<const btCollisionObject*>(partner->m_clientObject))) {
            other->Wake();
        }
    }
}

CBulletBody* CBulletEnvironment::Own(CPhysBody& body) const
{
    CBulletBody* own = bullet_body(body);
    return own && own->GetEnvironment() == this ? own : nullptr;
}

std::shared_ptr<btCollisionShape> CBulletEnvironment::BallShape(double radius)
{
    // One shape per radius, which Bullet reads each step for every ball: a scene's balls of one
    // size then read one shape instead of one each, spread over the heap.
    std::weak_ptr<btCollisionShape>& cached = m_ballShapes[radius];
    if (std::shared_ptr<btCollisionShape> shape = cached.lock()) {
        return shape;
    }
    auto shape = std::make_shared<btSphereShape>(radius);
    cached = shape;
    // Radii no ball has any more are forgotten now and then, so that a scene that keeps changing
    // a ball's size does not collect them.
    if (m_ballShapes.size() > 2 * m_ballShapesKept + 16) {
        std::erase_if(m_ballShapes, [](const auto& entry) { return entry.second.expired(); });
        m_ballShapesKept = m_ballShapes.size();
    }
    return shape;
}

std::unique_ptr<CPhysBody> CBulletEnvironment::CreateBall(const PhysTemplate& t, double radius,
                                                          const PhysQuat& orientation, const PhysVec3& position)
{
    const double r = std::isfinite(radius) ? std::clamp(radius, kMinRadius, kMaxRadius) : 1.0;
    BulletBodyShape shape;
    shape.ballShape = BallShape(r);
    shape.unitInertia = btVector3(0.4 * r * r, 0.4 * r * r, 0.4 * r * r);
    shape.innerRadius = r;
    return std::make_unique<CBulletBody>(*this, m_nextSerial++, t, std::move(shape), orientation, position);
}

std::unique_ptr<CPhysBody> CBulletEnvironment::CreateConvexBody(const PhysTemplate& t,
                                                                std::shared_ptr<CPhysSurface> surface,
                                                                const PhysQuat& orientation, const PhysVec3& position)
{
    auto own = std::dynamic_pointer_cast<CBulletSurface>(surface);
    if (!own) {
        return std::make_unique<CBulletBody>(t, orientation, position);
    }
    BulletBodyShape shape;
    shape.centre = own->GetCentre();
    shape.unitInertia = own->GetUnitInertia();
    shape.innerRadius = own->GetInnerRadius();
    shape.surface = std::move(own);
    return std::make_unique<CBulletBody>(*this, m_nextSerial++, t, std::move(shape), orientation, position);
}

std::unique_ptr<CPhysConstraint> CBulletEnvironment::CreateConstraint(CPhysBody& owner, const PhysVec3& anchor,
                                                                      const PhysVec3* axis, int fixedTranslations,
                                                                      int fixedRotations, CPhysBody& target)
{
    CBulletBody* a = Own(owner);
    CBulletBody* b = Own(target);
    if (!a || !b || !phys_is_finite(anchor)) {
        return std::make_unique<CBulletConstraint>();
    }
    return std::make_unique<CBulletConstraint>(*this, *a, anchor, axis, fixedTranslations, fixedRotations, *b);
}

std::unique_ptr<CPhysSpring> CBulletEnvironment::CreateSpring(CPhysBody& a, const PhysVec3& anchorA, CPhysBody& b,
                                                              const PhysVec3& anchorB, double restLength,
                                                              double constant, double damping)
{
    CBulletBody* first = Own(a);
    CBulletBody* second = Own(b);
    if (!first || !second || !phys_is_finite(anchorA) || !phys_is_finite(anchorB)) {
        return std::make_unique<CBulletSpring>();
    }
    return std::make_unique<CBulletSpring>(*this, *first, anchorA, *second, anchorB, restLength, constant, damping);
}

std::unique_ptr<CPhysDragActuator> CBulletEnvironment::CreateDragActuator(CPhysBody& a, const PhysVec3& anchorA,
                                                                          CPhysBody& b, const PhysVec3& anchorB,
                                                                          double strength)
{
    CBulletBody* first = Own(a);
    CBulletBody* second = Own(b);
    if (!first || !second || !phys_is_finite(anchorA) || !phys_is_finite(anchorB)) {
        return std::make_unique<CBulletDragActuator>();
    }
    return std::make_unique<CBulletDragActuator>(*this, *first, anchorA, *second, anchorB, strength);
}

std::unique_ptr<CPhysRotationMotor> CBulletEnvironment::CreateRotationMotor(CPhysBody& body, const PhysVec3& anchor0,
                                                                            const PhysVec3& anchor1, double value)
{
    CBulletBody* own = Own(body);
    if (!own || !phys_is_finite(anchor0) || !phys_is_finite(anchor1)) {
        return std::make_unique<CBulletRotationMotor>();
    }
    return std::make_unique<CBulletRotationMotor>(*this, *own, anchor0, anchor1, value);
}

void CBulletEnvironment::BeginTeardown()
{
    if (m_abandoned) {
        return;
    }
    // The manifolds first: the pairs' algorithms then give theirs back without touching them.
    m_dispatcher->BeginTeardown();
    m_broadphase->DropAllPairs(*m_dispatcher);
    m_contacts.ForgetAll();
    m_sensorHits.clear();
}

void CBulletEnvironment::QueueForWorld(CBulletBody& body)
{
    if (m_abandoned || body.GetWorldPlace() != CBulletBody::WorldPlace::Outside) {
        return;
    }
    body.m_waitSlot = m_waiting.size();
    m_waiting.push_back(&body);
    body.SetWorldPlace(CBulletBody::WorldPlace::Waiting);
}

void CBulletEnvironment::LeaveWorld(CBulletBody& body)
{
    if (m_abandoned) {
        // Bodies made since wait for a world that never steps again; the list is left alone.
        body.m_movableSlot = -1;
    } else if (body.GetWorldPlace() == CBulletBody::WorldPlace::Inside) {
        // Bullet looks a leaving body up from the front of its list of moving bodies, so a scene
        // taken apart body by body cost time quadratic in its size. The body is moved to the
        // front first; the one that fills its place afterwards is the list's last.
        btRigidBody* rigid = body.GetRigidBody();
        btAlignedObjectArray<btRigidBody*>& movable = m_world->getNonStaticRigidBodies();
        const int slot = body.m_movableSlot;
        const bool known = slot >= 0 && slot < movable.size() && movable[slot] == rigid;
        if (known && slot != 0) {
            movable.swap(0, slot);
            body_of(movable[slot])->m_movableSlot = slot;
        }
        m_world->removeRigidBody(rigid);
        if (known && movable.size() > 0) {
            body_of(movable[0])->m_movableSlot = 0;
        }
        body.m_movableSlot = -1;
    } else if (body.GetWorldPlace() == CBulletBody::WorldPlace::Waiting) {
        const std::size_t i = body.m_waitSlot;
        if (i < m_waiting.size() && m_waiting[i] == &body) {
            m_waiting[i] = m_waiting.back();
            m_waiting[i]->m_waitSlot = i;
            m_waiting.pop_back();
        }
    }
    body.SetWorldPlace(CBulletBody::WorldPlace::Outside);
}

void CBulletEnvironment::EnterWaitingBodies()
{
    if (m_waiting.empty()) {
        return;
    }
    std::sort(m_waiting.begin(), m_waiting.end(),
              [](const CBulletBody* a, const CBulletBody* b) { return a->GetSerial() < b->GetSerial(); });
    for (std::size_t i = 0; i < m_waiting.size(); ++i) {
        m_waiting[i]->m_waitSlot = i;
    }
    m_entryOrder = m_waiting;
    // Many bodies at once (a scene's load) are built into the broad phase's tree in one pass, in
    // the order they were made.
    const bool bulk = m_waiting.size() >= kBulkEntry &&
                      m_waiting.size() >= static_cast<std::size_t>(m_broadphase->MovingLeafCount());
    if (bulk) {
        m_broadphase->BeginBulkEntry();
    } else {
        // The tree takes each body where it best fits among those already in it, so bodies
        // added in the order of a grid build a chain hundreds of levels deep, and every insertion
        // and query walks it. In a shuffled order the tree stays about log n deep. The shuffle is
        // a fixed one, so a scene always steps the same way.
        std::uint32_t state = 0x9e3779b9u;
        for (std::size_t i = m_entryOrder.size() - 1; i > 0; --i) {
            state = state * 1664525u + 1013904223u;
            const std::size_t j = static_cast<std::size_t>((static_cast<std::uint64_t>(state) * (i + 1)) >> 32);
            std::swap(m_entryOrder[i], m_entryOrder[j]);
        }
    }
    btCollisionObjectArray& objects = m_world->getCollisionObjectArray();
    btAlignedObjectArray<btRigidBody*>& movable = m_world->getNonStaticRigidBodies();
    const int objectsBefore = objects.size();
    const int movableBefore = movable.size();
    // Room for all of them at once: grown body by body, Bullet's lists are copied again and
    // again. Never exactly what is needed, though, or bodies entering one a step would copy the
    // lists every step.
    const auto make_room = [added = static_cast<int>(m_waiting.size())](auto& list) {
        const int needed = list.size() + added;
        if (needed > list.capacity()) {
            list.reserve(std::max(needed, 2 * list.capacity()));
        }
    };
    make_room(objects);
    make_room(movable);
    // Numbered in the order they were made, whatever the order they enter in: which of two
    // bodies Bullet's narrow phase takes first (which changes how a sliding contact keeps its
    // points) then depends on those two only, never on how many others entered with them.
    const int firstId = m_broadphase->LastProxyId() + 1;
    for (CBulletBody* body : m_entryOrder) {
        int group = 0, mask = 0;
        body->GetWorldFilter(group, mask);
        m_broadphase->SetNextProxyId(firstId + static_cast<int>(body->m_waitSlot));
        m_world->addRigidBody(body->GetRigidBody(), group, mask);
        // Kept where the solver reads the body anyway: it takes an island's contacts in this order.
        body->GetRigidBody()->setUserIndex2(body->GetRigidBody()->getBroadphaseHandle()->m_uniqueId);
        body->SetWorldPlace(CBulletBody::WorldPlace::Inside);
    }
    if (bulk) {
        m_broadphase->EndBulkEntry();
    }
    // Bullet walks its lists of bodies every step; in the order the bodies were made they lie in
    // memory order, which a large scene steps about twice as fast as a shuffled one.
    int movableAdded = 0;
    for (const CBulletBody* body : m_waiting) {
        movableAdded += body->GetRigidBody()->isStaticOrKinematicObject() ? 0 : 1;
    }
    if (objects.size() - objectsBefore == static_cast<int>(m_waiting.size()) &&
        movable.size() - movableBefore == movableAdded) {
        int o = objectsBefore, m = movableBefore;
        for (CBulletBody* body : m_waiting) {
            btRigidBody* rigid = body->GetRigidBody();
            objects[o] = rigid;
            rigid->setWorldArrayIndex(o++);
            if (!rigid->isStaticOrKinematicObject()) {
                movable[m++] = rigid;
            }
        }
    }
    for (int i = movableBefore; i < movable.size(); ++i) {
        body_of(movable[i])->m_movableSlot = i;
    }
    m_waiting.clear();
}
