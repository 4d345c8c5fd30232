#include "platform/physics/BulletConstraint.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofConstraint.h>
#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>
#include <cmath>

#include "platform/physics/BulletBody.h"
#include "platform/physics/BulletEnvironment.h"
#include "platform/physics/BulletRelease.h"

CPhysConstraint::~CPhysConstraint() = default;

CBulletConstraint::CBulletConstraint() = default;

CBulletConstraint::CBulletConstraint(CBulletEnvironment& env, CBulletBody& owner, const PhysVec3& anchor,
                                     const PhysVec3* axis, int fixedTranslations, int fixedRotations,
                                     CBulletBody& target)
{
    Link(env, owner, &target);
    // A joint of a body to itself or between two fixed bodies holds nothing.
    if (&owner == &target || (!owner.IsMovable() && !target.IsMovable())) {
        return;
    }

    btMatrix3x3 basis = btMatrix3x3::getIdentity();
    if (axis) {
        btVector3 third = phys_is_finite(*axis) ? phys_to_bt(*axis) : btVector3(0.0, 0.0, 0.0);
        // A zero axis is taken as the owner's x axis, as for a hinge without an axis.
        third = third.length2() > 1e-24 ? third.normalized() : btVector3(1.0, 0.0, 0.0);
        btVector3 first, second;
        btPlaneSpace1(third, first, second);
        basis.setValue(first.x(), second.x(), third.x(), first.y(), second.y(), third.y(), first.z(), second.z(),
                       third.z());
    }
    btRigidBody& a = *owner.GetRigidBody();
    btRigidBody& b = *target.GetRigidBody();
    const btTransform frameInA(basis, owner.ToCentreLocal(anchor));
    const btTransform frameInB = b.getCenterOfMassTransform().inverse() * a.getCenterOfMassTransform() * frameInA;
    m_constraint = std::make_unique<btGeneric6DofConstraint>(a, b, frameInA, frameInB, true);

    const int translations = std::clamp(fixedTranslations, 0, 3);
    const int rotations = std::clamp(fixedRotations, 0, 3);
    btVector3 linearLow, linearHigh, angularLow, angularHigh;
    for (int i = 0; i < 3; ++i) {
        // A lower limit above the upper one leaves the axis free.
        linearLow[i] = i < translations ? 0.0 : 1.0;
        linearHigh[i] = i < translations ? 0.0 : -1.0;
        angularLow[i] = i < rotations ? 0.0 : 1.0;
        angularHigh[i] = i < rotations ? 0.0 : -1.0;
    }
    m_constraint->setLinearLowerLimit(linearLow);
    m_constraint->setLinearUpperLimit(linearHigh);
    m_constraint->setAngularLowerLimit(angularLow);
    m_constraint->setAngularUpperLimit(angularHigh);
    m_constraint->setUserConstraintId(env.NumberJoint());
    env.AddConstraint(*m_constraint, true);
    owner.Wake();
    target.Wake();
}

CBulletConstraint::~CBulletConstraint()
{
    Deactivate();
}

bool CBulletConstraint::IsActive() const
{
    return IsLinked();
}

void CBulletConstraint::ReleaseBullet()
{
    if (m_constraint) {
        m_env->RemoveConstraint(*m_constraint);
        m_constraint.reset();
    }
}
