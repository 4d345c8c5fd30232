#pragma once

#include "core/GeomPrimitive.h"

// A cone along y, its base at -length/2.
class CGeomCone : public CGeomPrimitive {
public:
    CGeomCone(const char* name, float radius, float length);
    ~CGeomCone() override;

    std::string GetAttribute(const std::string& name) override;
    BoundingSphere GetBoundingSphere() override;
    BoundingBox GetBoundingBox() override;
    void GetRandomSurfacePoint(Point& point, Point& normal) override;

    void SetRadius(float v) { m_radius = v; }
    void SetLength(float v) { m_length = v; }
    float GetRadius() const { return m_radius; }
    float GetLength() const { return m_length; }

private:
    float m_radius;
    float m_length;
};
