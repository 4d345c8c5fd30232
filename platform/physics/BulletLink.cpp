/*
 * Ties a link's lifetime to one environment and up to two bodies. Link records the three and
 * registers the link with each of them. Deactivate undoes this in reverse order after removing any
 * island tie and the derived class's Bullet objects. A null m_env marks the inert state that
 * IsLinked reports. TieIslands and WakePartner keep two linked movable bodies sleeping and waking
 * together.
 */
#include "platform/physics/BulletLink.h"

#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include "platform/physics/BulletBody.h"
#include "platform/physics/BulletEnvironment.h"
#include "platform/physics/BulletIslandTie.h"

CBulletLink::CBulletLink() = default;

CBulletLink::~CBulletLink()
{
    // A second call returns at once, because m_env is already null.
    Deactivate();
}

void CBulletLink::Link(CBulletEnvironment& env, CBulletBody& first, CBulletBody* second)
{
    m_env = &env;
    m_first = &first;
    m_second = second;
    env.RegisterLink(*this);
    first.AddLink(*this);
    // A link whose two ends are the same body registers with it only once, which matches the
    // single RemoveLink in Deactivate.
    if (second && second != &first) {
        second->AddLink(*this);
    }
}

void CBulletLink::Deactivate()
{
    // The link was never linked, or was already deactivated: every step below dereferences m_env
    // and m_first.
    if (!m_env) {
        return;
    }
    // The tie leaves the world before it is destroyed, so the world never holds a freed
    // constraint.
    if (m_tie) {
        m_env->RemoveConstraint(*m_tie);
        m_tie.reset();
    }
    ReleaseBullet();
    // What it held or pulled moves on its own now, asleep or not.
    m_first->Wake();
    if (m_second) {
        m_second->Wake();
    }
    m_first->RemoveLink(*this);
    if (m_second && m_second != m_first) {
        m_second->RemoveLink(*this);
    }
    m_env->UnregisterLink(*this);
    m_env = nullptr;
    m_first = nullptr;
    m_second = nullptr;
}

void CBulletLink::TieIslands()
{
    // Only two distinct movable bodies get a tie, and a link holds at most one tie.
    if (!m_env || !m_second || m_second == m_first || !m_first->IsMovable() || !m_second->IsMovable() || m_tie) {
        return;
    }
    m_tie = std::make_unique<CBulletIslandTie>(*m_first->GetRigidBody(), *m_second->GetRigidBody());
    // The bodies still collide with each other.
    m_env->AddConstraint(*m_tie, false);
}

void CBulletLink::WakePartner(std::vector<CBulletBody*>& woken)
{
    if (!m_second || m_second == m_first || !m_first->IsMovable() || !m_second->IsMovable()) {
        return;
    }
    const bool firstAwake = m_first->GetRigidBody()->isActive();
    // Both bodies are awake or both asleep, so there is nothing to spread.
    if (firstAwake == m_second->GetRigidBody()->isActive()) {
        return;
    }
    CBulletBody* sleeper = firstAwake ? m_second : m_first;
    sleeper->Wake();
    woken.push_back(sleeper);
}

void CBulletLink::PreStep(double) {}

void CBulletLink::Damp(double) {}

void CBulletLink::PostStep(double) {}

void CBulletLink::ReleaseBullet() {}
