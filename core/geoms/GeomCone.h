#pragma once

#include "core/geoms/GeomAxial.h"

// A cone along y, its base at -length/2.
class CGeomCone : public CGeomAxial {
public:
    CGeomCone(const char* name, float radius, float length);
    ~CGeomCone() override;

    void GetRandomSurfacePoint(Point& point, Point& normal) override;
};
