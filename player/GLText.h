#pragma once

#include "player/GLPrimitive.h"

// A GeomText: the front caps of its text mesh and, for a thick text, the back caps and side
// walls, scaled by the text size in x and y and centred on the origin. Nothing without a mesh.
// The caps' normal runs along z with the sign their winding gives, so that a text is lit from
// whichever side it is seen.
class CGLText : public CGLPrimitive {
public:
    using CGLPrimitive::CGLPrimitive;

    int Build() override;

protected:
    void CompileGeometry() override;
};
