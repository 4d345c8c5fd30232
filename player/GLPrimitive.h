#pragma once

#include "player/GLDrawable.h"
#include "player/GLResourceCache.h"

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
    // The key of the geometry CompileGeometry draws, for primitives whose geometry depends only on
    // their sizes: equal keys share one geometry list. False for one that is not shared.
    virtual bool GetGeometryKey(CGLResourceCache::GeometryKey&) const { return false; }

private:
    // The record has its material list, which sets every material value the primitive draws with.
    bool m_hasMaterial = false;
};
