#pragma once

#include "core/forces/Force.h"
#include "math/Point.h"

// Kept with its attributes; it has no effect on the simulation.
class CExplodeForce : public CForce {
public:
    explicit CExplodeForce(CScene* scene);
    ~CExplodeForce() override;

    std::string GetAttribute(const std::string& name) override;
    void SetPoint(const Point& p) { m_point = p; }
    void SetFire(unsigned char fire) { m_fire = fire; }
    void SetPower(float power) { m_power = power; }

private:
    float m_power = 0.0f;
    unsigned char m_fire = 0;
    Point m_point;
};
