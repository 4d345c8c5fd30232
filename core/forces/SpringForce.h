#pragma once

#include <memory>

#include "core/forces/TwoBodyForce.h"

class CPhysSpring;

// A spring between a point of its solid and a point of its target; made once both bodies exist.
class CSpringForce : public CTwoBodyForce {
public:
    explicit CSpringForce(CScene* scene);
    ~CSpringForce() override;

    std::string GetAttribute(const std::string& name) override;
    void Apply() override;

    void SetConstant(float v);
    void SetRestingLength(float v);
    void SetDamping(float v);
    CPhysSpring* GetSpring() const { return m_spring.get(); }
    // The kit spring goes with a body of either end; the next apply makes it again.
    void ForgetSpring();
    void OnTargetGoing() override { ForgetSpring(); }

private:
    float m_damping = 1.0f;
    float m_restingLength = 0.0f;
    float m_constant = 1.0f;
    std::unique_ptr<CPhysSpring> m_spring;
};
