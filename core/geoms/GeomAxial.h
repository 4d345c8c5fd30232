#pragma once

#include "core/geoms/GeomPrimitive.h"

// A round primitive along y, centred on the origin: a radius and a length. The cone and the cylinder
// differ only in their kind and in where their surface lies.
class CGeomAxial : public CGeomPrimitive {
public:
    ~CGeomAxial() override;

    std::string GetAttribute(const std::string& name) override;
    BoundingSphere GetBoundingSphere() override;
    BoundingBox GetBoundingBox() override;

    void SetRadius(float v) { m_radius = v; }
    void SetLength(float v) { m_length = v; }
    float GetRadius() const { return m_radius; }
    float GetLength() const { return m_length; }

protected:
    CGeomAxial(int kind, const char* name, float radius, float length);

    float m_radius;
    float m_length;
};
