/*
 * Declares the cube primitive: one edge length, 1 unless set, from which its attribute lookup,
 * bounding sphere and box, and random surface sampling work.
 */
#pragma once

#include "core/geoms/GeomPrimitive.h"

class CGeomCube : public CGeomPrimitive {
public:
    CGeomCube(); // edge 1.0, no name (the base of the block)
    CGeomCube(const char* name, float length);
    ~CGeomCube() override;

    std::string GetAttribute(const std::string& name) override;
    BoundingSphere GetBoundingSphere() override;
    BoundingBox GetBoundingBox() override;
    void GetRandomSurfacePoint(Point& point, Point& normal) override;

    void SetLength(float v) { m_length = v; }
    float GetLength() const { return m_length; }

protected:
    float m_length = 1.0f;
};
