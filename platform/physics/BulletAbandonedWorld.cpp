#include "platform/physics/BulletAbandonedWorld.h"

#include <BulletCollision/CollisionDispatch/btDefaultCollisionConfiguration.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>

#include "platform/physics/BulletBroadphase.h"
#include "platform/physics/BulletDispatcher.h"
#include "platform/physics/BulletSolver.h"

namespace {

// The kept records, a list that is never destroyed: at the process's end their destructors
// would walk what the failed step left half made.
std::unique_ptr<CBulletAbandonedWorld>& kept()
{
    static auto* head = new std::unique_ptr<CBulletAbandonedWorld>();
    return *head;
}

}  // namespace

CBulletAbandonedWorld::CBulletAbandonedWorld()
{
    // The list's head is made now, not when memory has run out.
    kept();
}

CBulletAbandonedWorld::~CBulletAbandonedWorld() = default;

void CBulletAbandonedWorld::Keep(std::unique_ptr<CBulletAbandonedWorld> record,
                                 std::unique_ptr<btDefaultCollisionConfiguration> configuration,
                                 std::unique_ptr<CBulletDispatcher> dispatcher,
                                 std::unique_ptr<CBulletBroadphase> broadphase, std::unique_ptr<CBulletSolver> solver,
                                 std::unique_ptr<btDiscreteDynamicsWorld> world)
{
    record->m_configuration = std::move(configuration);
    record->m_dispatcher = std::move(dispatcher);
    record->m_broadphase = std::move(broadphase);
    record->m_solver = std::move(solver);
    record->m_world = std::move(world);
    record->m_next = std::move(kept());
    kept() = std::move(record);
}

int CBulletAbandonedWorld::GetKeptCount()
{
    int count = 0;
    for (const CBulletAbandonedWorld* r = kept().get(); r; r = r->m_next.get())
        ++count;
    return count;
}
