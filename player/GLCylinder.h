#pragma once

#include "player/GLPrimitive.h"

// A GeomCylinder: a GLU cylinder of 16 slices along Y, closed by a disk at each end.
class CGLCylinder : public CGLPrimitive {
public:
    using CGLPrimitive::CGLPrimitive;

    int Build() override;

protected:
    void CompileGeometry() override;
    bool GetGeometryKey(CGLResourceCache::GeometryKey& key) const override;
};
