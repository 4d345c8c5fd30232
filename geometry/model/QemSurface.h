#pragma once

#include <cstdint>

#include "math/Mesh.h"
#include "geometry/model/QemParser.h"
#include "geometry/model/QemSurfaceRecord.h"

// Reads the surface chunk (COON, SWEE, EXTR, SMOO, EGEO or an unknown one) whose tag is held,
// inside a group body. COON, SWEE and EXTR make a new shape in the group and keep their record
// with the group.
void qem_read_surface(QemParseContext& ctx, std::uint32_t tag, ShapeGroup& group);

// The optional material sub-chunks of a surface, in their fixed order MATL, MAPP, TX2D, TXEX, CRAN.
void qem_read_material_chunks(QemParseContext& ctx, Mesh& shape);

// Reads a tag and one curve.
void qem_read_curve(QemParseContext& ctx, QemCurveRecord& curve);

// The sweep option value of a SWEE flags word.
int qem_sweep_option(int flags);
