#pragma once

#include <cstddef>
#include <memory>
#include <vector>

class CBulletBody;
class CBulletEnvironment;
class CBulletIslandTie;

// The Bullet side of anything made between bodies (constraints, springs, actuators, motors). It
// lives while its bodies and its environment do; when either goes, it is deactivated and its
// caller's handle stays a valid, inert object.
class CBulletLink {
public:
    CBulletLink();
    virtual ~CBulletLink();
    CBulletLink(const CBulletLink&) = delete;
    CBulletLink& operator=(const CBulletLink&) = delete;

    // Releases the Bullet side and unregisters from the bodies and the environment.
    void Deactivate();
    bool IsLinked() const { return m_env != nullptr; }

    // Called before and after every internal step of the environment; Damp just before the step,
    // once every link's PreStep and every other push before the step is given.
    virtual void PreStep(double dt);
    virtual void Damp(double dt);
    virtual void PostStep(double dt);

    // When one of its two movable bodies is awake and the other asleep, wakes the sleeping one and
    // adds it to `woken`.
    void WakePartner(std::vector<CBulletBody*>& woken);

    // The environment's index of this link.
    std::size_t m_envSlot = 0;

protected:
    // Registers with the environment and the bodies (second may be null).
    void Link(CBulletEnvironment& env, CBulletBody& first, CBulletBody* second);
    // Puts two movable bodies into one island, as a Bullet joint would, for links that act
    // outside Bullet's solver: the bodies then fall asleep and wake together.
    void TieIslands();
    // Derived classes remove what they added to the world; they call Deactivate in their own
    // destructor, while this is still their override.
    virtual void ReleaseBullet();

    CBulletEnvironment* m_env = nullptr;
    CBulletBody* m_first = nullptr;
    CBulletBody* m_second = nullptr;

private:
    std::unique_ptr<CBulletIslandTie> m_tie;
};
