#pragma once

#include "player/GLPrimitive.h"

// A GeomPlan: one quad in the XZ plane facing +Y, 2 triangles.
class CGLPlan : public CGLPrimitive {
public:
    using CGLPrimitive::CGLPrimitive;

    int Build() override;

protected:
    void CompileGeometry() override;
    bool GetGeometryKey(CGLResourceCache::GeometryKey& key) const override;
};
