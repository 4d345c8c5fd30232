#pragma once

#include "math/Point.h"
#include "player/GLPrimitive.h"

// A GeomCube: six quads about the origin, 12 triangles.
class CGLCube : public CGLPrimitive {
public:
    using CGLPrimitive::CGLPrimitive;

    int Build() override;
    // The box drawn: +/- edge/2 on every axis.
    virtual void GetExtents(Point& min, Point& max) const;

protected:
    void CompileGeometry() override;
    bool GetGeometryKey(CGLResourceCache::GeometryKey& key) const override;
};
