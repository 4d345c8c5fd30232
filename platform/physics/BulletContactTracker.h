#pragma once

#include <cstdint>
#include <vector>

class btDispatcher;
class CBulletBody;

// Two bodies of one environment, ordered by serial.
struct BulletBodyPair {
    std::uint64_t first = 0, second = 0;
    CBulletBody* a = nullptr;
    CBulletBody* b = nullptr;
    bool operator<(const BulletBodyPair& o) const
    {
        return first != o.first ? first < o.first : second < o.second;
    }
    bool operator==(const BulletBodyPair& o) const { return first == o.first && second == o.second; }
};

// Decides from Bullet's contact manifolds which pairs of bodies touch, and which started touching
// in the last step (one impact each).
//
// A pair starts touching when one of its contact points lies within the base length or carried a
// push of the solver in the step: Bullet turns a fast or elastic body round wherever a contact
// point lies inside its contact threshold, often well before the surfaces meet. It stays touching
// while a contact point lies within the separation length (or the solver still pushes), and comes
// apart once every point is further or Bullet has dropped them all. The gap between the two
// lengths keeps a resting or sliding contact that jitters from counting as new impacts.
class CBulletContactTracker {
public:
    // Reads the manifolds after a step.
    void Update(btDispatcher& dispatcher);
    // The pairs that started touching in the last update; a pair whose body went since has both
    // bodies null.
    const std::vector<BulletBodyPair>& Started() const { return m_started; }
    void ClearStarted() { m_started.clear(); }
    // Drops every pair of a body that leaves the world.
    void Forget(const CBulletBody& body);

private:
    bool WasTouching(const BulletBodyPair& pair) const;

    // Buffers kept between steps.
    std::vector<BulletBodyPair> m_touching;  // sorted
    std::vector<BulletBodyPair> m_found;
    std::vector<BulletBodyPair> m_started;
};
