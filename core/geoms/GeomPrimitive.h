#pragma once

#include "core/geoms/Geom.h"

// Common base of the primitive shapes and the text.
class CGeomPrimitive : public CGeom {
public:
    CGeomPrimitive();
    ~CGeomPrimitive() override;

protected:
    // Draws for random surface points: u in [0, 1], s in [-1, 1], and the side sign (-1 below 0.5,
    // +1 from 0.5 on).
    static float DrawUnit();
    static float DrawSigned();
    static float DrawSide();
    // A random point on the faces of the box of half extents hx, hy, hz and the face's normal: the
    // face's axis and side are drawn in the given order, then the two free coordinates.
    static void BoxSurfacePoint(float hx, float hy, float hz, bool sideFirst, Point& point, Point& normal);
};
