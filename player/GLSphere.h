#pragma once

#include "player/GLPrimitive.h"

// A GeomSphere: a GLU sphere of 16 slices and 16 stacks.
class CGLSphere : public CGLPrimitive {
public:
    using CGLPrimitive::CGLPrimitive;

    int Build() override;

protected:
    void CompileGeometry() override;
    bool GetGeometryKey(CGLResourceCache::GeometryKey& key) const override;
};
