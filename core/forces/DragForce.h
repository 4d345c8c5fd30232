/*
 * Declares the drag force, which owns the kit actuator and the fixed anchor ball it pulls towards;
 * both are null until Apply succeeds.
 */
#pragma once

#include <memory>

#include "core/forces/SolidForce.h"
#include "math/Point.h"

class CPhysBody;
class CPhysDragActuator;

// Drags a point of the solid towards a fixed world point.
class CDragForce : public CSolidForce {
public:
    explicit CDragForce(CScene* scene);
    ~CDragForce() override;

    std::string GetAttribute(const std::string& name) override;
    void Apply() override;

    void SetDragPoint(const Point& p);
    void SetTargetPoint(const Point& p);
    void SetIntensity(float i);
    // Null before the first successful Apply or when the anchor ball could not be made.
    CPhysDragActuator* GetActuator() const { return m_actuator.get(); }

private:
    float m_strength = 0.0f; // the negated intensity
    Point m_targetPoint;
    Point m_dragPoint;
    std::unique_ptr<CPhysDragActuator> m_actuator;
    std::unique_ptr<CPhysBody> m_anchorBall;
};
