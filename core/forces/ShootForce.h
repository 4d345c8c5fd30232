#pragma once

#include "core/forces/SolidForce.h"
#include "math/Point.h"

// One push of the solid's body at a world point; every apply pushes again.
class CShootForce : public CSolidForce {
public:
    explicit CShootForce(CScene* scene);
    ~CShootForce() override;

    std::string GetAttribute(const std::string& name) override;
    void Apply() override;

    void SetDirection(const Point& d);
    void SetIntensity(float v) { m_intensity = v; Apply(); }
    void SetPoint(const Point& p) { m_point = p; Apply(); }

private:
    Point m_point;
    float m_intensity = 0.0f;
    Point m_direction;
};
