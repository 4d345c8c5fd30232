#pragma once

#include "player/GLPrimitive.h"

// A GeomCone: a GLU cone of 16 slices closed by a disk at its base, apex towards +Y.
class CGLCone : public CGLPrimitive {
public:
    using CGLPrimitive::CGLPrimitive;

    int Build() override;

protected:
    void CompileGeometry() override;
    bool GetGeometryKey(CGLResourceCache::GeometryKey& key) const override;
};
