/*
 * Declares a cylinder that keeps its radius and length in the axial base and adds surface
 * sampling.
 */
#pragma once

#include "core/geoms/GeomAxial.h"

// A cylinder along y.
class CGeomCylinder : public CGeomAxial {
public:
    CGeomCylinder(const char* name, float radius, float length);
    ~CGeomCylinder() override;

    void GetRandomSurfacePoint(Point& point, Point& normal) override;
};
