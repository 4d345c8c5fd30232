#pragma once

#include "core/forces/SolidForce.h"
#include "math/Point.h"

// Kept with its attributes; it has no effect on the simulation.
class CArchimedeanForce : public CSolidForce {
public:
    explicit CArchimedeanForce(CScene* scene);
    ~CArchimedeanForce() override;

    std::string GetAttribute(const std::string& name) override;
    // Both points are stored scaled to unit length.
    void SetLiquidPlane(const Point& p);
    void SetVolCenter(const Point& p);
    void SetSubmersedVol(float v) { m_submersedVol = v; }

private:
    Point m_volCenter;
    float m_submersedVol = 0.0f;
    Point m_liquidPlane;
};
