#pragma once

#include <memory>

#include "platform/physics/BulletLink.h"
#include "platform/physics/BulletMath.h"

class btGeneric6DofConstraint;

// A joint with 0 to 3 fixed translation and rotation axes, on Bullet's six-degree constraint. The
// joint frame sits at the anchor with the given axis (in the owner's coordinates) as its third
// axis; without an axis it is the owner's own frame. Locked axes are limited to zero, free axes
// are left unlimited. The joined bodies do not collide with each other.
class CBulletConstraint final : public CPhysConstraint, public CBulletLink {
public:
    // An inert constraint.
    CBulletConstraint();
    CBulletConstraint(CBulletEnvironment& env, CBulletBody& owner, const PhysVec3& anchor, const PhysVec3* axis,
                      int fixedTranslations, int fixedRotations, CBulletBody& target);
    ~CBulletConstraint() override;

    bool IsActive() const override;

private:
    void ReleaseBullet() override;

    std::unique_ptr<btGeneric6DofConstraint> m_constraint;
};
