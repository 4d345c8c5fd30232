#pragma once

#include <string>

#include "core/particles/Deformer.h"
#include "math/Point.h"

// The DeformerSinus element: swells and shrinks a geometry around the y axis in a sine wave that
// travels along y with the scene time. x and z are scaled by 1 + amplitude * wave; y stays.
class CDeformerSinus : public CDeformer {
public:
    explicit CDeformerSinus(CScene* scene);
    ~CDeformerSinus() override;

    // "amplitude", "spatialFreq", "timeFreq" as "%f"; "direction", "point" as "%f %f %f".
    std::string GetAttribute(const std::string& name) override;
    // With cpu_has_sse the loop runs in packed doubles and the sine becomes a cubic of the
    // wave's fractional phase (0.9375 at the peaks instead of 1).
    int Deform(int n, const Point* source, Point* destination) override;

    // Stored and reported; the displacement does not use them.
    virtual Point GetDirection() const { return m_deformDirection; }
    virtual Point GetPoint() const { return m_point; }
    virtual float GetTimeFreq() const { return m_timeFreq; }
    virtual float GetSpatialFreq() const { return m_spatialFreq; }
    virtual float GetAmplitude() const { return m_amplitude; }
    virtual void SetPoint(const Point& p) { m_point = p; }
    virtual void SetDirection(const Point& p) { m_deformDirection = p; }
    // Waves per second.
    virtual void SetTimeFreq(float v) { m_timeFreq = v; }
    // Waves per unit of y.
    virtual void SetSpatialFreq(float v) { m_spatialFreq = v; }
    virtual void SetAmplitude(float v) { m_amplitude = v; }

protected:
    float m_amplitude = 0.1f;
    float m_spatialFreq = 10.0f;
    float m_timeFreq = 1.0f;
    Point m_point;
    Point m_deformDirection;
};
