#pragma once

#include "platform/physics/BulletLink.h"
#include "platform/physics/BulletMath.h"

// A force of constant size |strength| along the line between two anchors (body coordinates):
// a negative strength pulls them together, a positive one pushes them apart.
class CBulletDragActuator final : public CPhysDragActuator, public CBulletLink {
public:
    // An inert actuator.
    CBulletDragActuator();
    CBulletDragActuator(CBulletEnvironment& env, CBulletBody& a, const PhysVec3& anchorA, CBulletBody& b,
                        const PhysVec3& anchorB, double strength);
    ~CBulletDragActuator() override;

    bool IsActive() const override;
    void SetStrength(double strength) override;
    double GetStrength() const override;

    void PreStep(double dt) override;

private:
    PhysVec3 m_anchorA{0.0, 0.0, 0.0};
    PhysVec3 m_anchorB{0.0, 0.0, 0.0};
    double m_strength = 0.0;
};
