#pragma once

#include "player/GLPrimitive.h"

// A GeomText: the front caps of its text mesh and, for a thick text, the back caps and side
// walls, scaled by the text size in x and y and centred on the origin. Nothing without a mesh.
class CGLText : public CGLPrimitive {
public:
    using CGLPrimitive::CGLPrimitive;

    int Build() override;

protected:
    void CompileGeometry() override;
};
