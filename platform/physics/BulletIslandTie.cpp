#include "platform/physics/BulletIslandTie.h"

// A type of its own: Bullet casts a joint to its class only for the types it names.
CBulletIslandTie::CBulletIslandTie(btRigidBody& a, btRigidBody& b) : btTypedConstraint(MAX_CONSTRAINT_TYPE, a, b) {}

void CBulletIslandTie::getInfo1(btConstraintInfo1* info)
{
    info->m_numConstraintRows = 0;
    info->nub = 0;
}

void CBulletIslandTie::getInfo2(btConstraintInfo2*) {}

void CBulletIslandTie::setParam(int, btScalar, int) {}

btScalar CBulletIslandTie::getParam(int, int) const
{
    return 0.0;
}
