/*
 * Declares the sphere primitive around one radius, set at construction or through SetRadius, which
 * its bounds and sampling read.
 */
#pragma once

#include "core/geoms/GeomPrimitive.h"

class CGeomSphere : public CGeomPrimitive {
public:
    CGeomSphere(const char* name, float radius);
    ~CGeomSphere() override;

    std::string GetAttribute(const std::string& name) override;
    BoundingSphere GetBoundingSphere() override;
    BoundingBox GetBoundingBox() override;
    void GetRandomSurfacePoint(Point& point, Point& normal) override;

    void SetRadius(float v) { m_radius = v; }
    float GetRadius() const { return m_radius; }

private:
    float m_radius;
};
