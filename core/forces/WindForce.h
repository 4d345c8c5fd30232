#pragma once

#include <memory>

#include "core/forces/VectorForce.h"
#include "math/Point.h"

class CPhysBody;
class CWindController;

// Wind over the Limit box: a sensor region with a controller that pushes the bodies downwind of a
// position every simulation step, with turbulence from the shared 15-bit generator.
class CWindForce : public CVectorForce {
public:
    explicit CWindForce(CScene* scene);
    ~CWindForce() override;

    std::string GetAttribute(const std::string& name) override;
    void Apply() override;

    void SetPosition(const Point& p) { m_position = p; Apply(); }
    void SetGradient(const Point& p) { m_gradient = p; Apply(); }
    void SetVariation(float v) { m_variation = v; Apply(); }
    void SetPhaseVariation(float v) { m_phaseVariation = v; Apply(); }
    Point GetPosition() const { return m_position; }
    float GetVariation() const { return m_variation; }
    CPhysBody* GetWindBox() const { return m_windBox.get(); }

private:
    float m_phaseVariation = 0.0f;
    float m_variation = 0.0f;
    Point m_gradient;
    Point m_position;
    std::unique_ptr<CWindController> m_controller;
    std::unique_ptr<CPhysBody> m_windBox;
};
