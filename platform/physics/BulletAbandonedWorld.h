#pragma once

#include <memory>

class btDefaultCollisionConfiguration;
class btDiscreteDynamicsWorld;
class CBulletBroadphase;
class CBulletDispatcher;
class CBulletSolver;

// The parts of a Bullet world that a step left half made when the memory ran out. Bullet's code is
// not safe against an allocation that fails in the middle of it (a pair cache may hold a pair it
// never finished), and its destructors and teardown walk what it holds: such a world is never
// walked again. Its parts are kept, neither used nor destroyed, until the process ends.
class CBulletAbandonedWorld {
public:
    // Made with each environment, so that abandoning its world asks for no memory.
    CBulletAbandonedWorld();
    CBulletAbandonedWorld(const CBulletAbandonedWorld&) = delete;
    CBulletAbandonedWorld& operator=(const CBulletAbandonedWorld&) = delete;
    ~CBulletAbandonedWorld();

    // Keeps the parts in the record, and the record for good.
    static void Keep(std::unique_ptr<CBulletAbandonedWorld> record,
                     std::unique_ptr<btDefaultCollisionConfiguration> configuration,
                     std::unique_ptr<CBulletDispatcher> dispatcher, std::unique_ptr<CBulletBroadphase> broadphase,
                     std::unique_ptr<CBulletSolver> solver, std::unique_ptr<btDiscreteDynamicsWorld> world);
    // How many worlds the process keeps so.
    static int GetKeptCount();

private:
    std::unique_ptr<btDefaultCollisionConfiguration> m_configuration;
    std::unique_ptr<CBulletDispatcher> m_dispatcher;
    std::unique_ptr<CBulletBroadphase> m_broadphase;
    std::unique_ptr<CBulletSolver> m_solver;
    std::unique_ptr<btDiscreteDynamicsWorld> m_world;
    std::unique_ptr<CBulletAbandonedWorld> m_next;
};
