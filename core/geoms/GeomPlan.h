#pragma once

#include "core/geoms/GeomPrimitive.h"

// A rectangle in the XZ plane: length along x, width along z.
class CGeomPlan : public CGeomPrimitive {
public:
    CGeomPlan(const char* name, float width, float length);
    ~CGeomPlan() override;

    std::string GetAttribute(const std::string& name) override;
    BoundingSphere GetBoundingSphere() override;
    BoundingBox GetBoundingBox() override;
    void GetRandomSurfacePoint(Point& point, Point& normal) override;

    void SetWidth(float v) { m_width = v; }
    // A width still exactly 0 takes the length too.
    void SetLength(float v);
    float GetWidth() const { return m_width; }
    float GetLength() const { return m_length; }

private:
    float m_width;
    float m_length;
};
