#pragma once

#include <memory>

#include "core/forces/SolidForce.h"
#include "math/Point.h"

class CPhysRotationMotor;

// Turns the solid about the axis from its centre through the momentum point.
class CRotateForce : public CSolidForce {
public:
    explicit CRotateForce(CScene* scene);
    ~CRotateForce() override;

    std::string GetAttribute(const std::string& name) override;
    void Apply() override;

    void SetMomentum(const Point& m) { m_momentum = m; Apply(); }
    void SetIntensity(float v);
    CPhysRotationMotor* GetMotor() const { return m_motor.get(); }

private:
    float m_intensity = 0.0f;
    Point m_momentum;
    std::unique_ptr<CPhysRotationMotor> m_motor;
};
