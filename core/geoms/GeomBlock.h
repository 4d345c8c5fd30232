/*
 * Declares a box geometry derived from the cube, with its own three edge lengths.
 */
#pragma once

#include "core/geoms/GeomCube.h"

// A box of three edge lengths.
class CGeomBlock : public CGeomCube {
public:
    CGeomBlock(const char* name, float lengthX, float lengthY, float lengthZ);
    ~CGeomBlock() override;

    std::string GetAttribute(const std::string& name) override;
    BoundingSphere GetBoundingSphere() override;
    BoundingBox GetBoundingBox() override;
    void GetRandomSurfacePoint(Point& point, Point& normal) override;

    // Setters take any value as given; bounds are recomputed from the current lengths on each
    // query.
    void SetLengthX(float v) { m_lengthX = v; }
    void SetLengthY(float v) { m_lengthY = v; }
    void SetLengthZ(float v) { m_lengthZ = v; }
    float GetLengthX() const { return m_lengthX; }
    float GetLengthY() const { return m_lengthY; }
    float GetLengthZ() const { return m_lengthZ; }

private:
    // Each is a full edge length; the bounds use half of it.
    float m_lengthX;
    float m_lengthY;
    float m_lengthZ;
};
