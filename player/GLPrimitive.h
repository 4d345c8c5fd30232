#pragma once

#include "player/GLDrawable.h"

// The drawable of a primitive geometry or a text: one record, blended when the geometry is not
// fully opaque.
class CGLPrimitive : public CGLDrawable {
public:
    using CGLDrawable::CGLDrawable;

    void Draw() override;

protected:
    // The usual build of a primitive: one record with the geometry's material, and its geometry
    // list compiled by CompileGeometry. Returns the triangle count.
    int BuildPrimitive(int triangleCount);
    virtual void CompileGeometry() = 0;
};
