#pragma once

#include "player/GLCube.h"

// A GeomBlock: the cube's six quads with the block's three lengths.
class CGLBlock : public CGLCube {
public:
    using CGLCube::CGLCube;

    void GetExtents(Point& min, Point& max) const override;
};
