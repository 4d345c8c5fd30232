#pragma once

#include <cstddef>

#include "core/text/GlyphOutline.h"

// Reads the GGO_NATIVE records of GetGlyphOutlineA (polygon headers and their curve runs, all
// coordinates 16.16 fixed point) into an outline. False, with the outline left empty, when the
// records are cut short, inconsistent, hold a curve kind other than lines and quadratic splines,
// or hold no contour.
bool glyph_outline_from_native(const unsigned char* data, std::size_t size, GlyphOutline& outline);
