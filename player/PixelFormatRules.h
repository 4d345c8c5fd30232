#pragma once

// The pixel-format choice and the logical palette of the window's OpenGL context, as pure
// functions over descriptor lists, so that they can be tried on any display's formats.

#include <vector>

#include "platform/win32/Win32Types.h"
#include "platform/wgl/WglTypes.h"

// The best format of a display whose format i (from 1) is described by formats[i - 1]; 0 when no
// format is a double-buffered RGBA OpenGL window format with depth bits. Once some double-buffered
// format is accelerated (not generic, or generic-accelerated), unaccelerated generic ones are never
// taken; among the rest more colour bits win, then more depth bits, then more stencil bits, and a
// full tie keeps the lower index.
int pixel_format_choose(const std::vector<PIXELFORMATDESCRIPTOR>& formats);

// What Windows is asked for when no listed format qualifies: 24 colour, 32 depth and 8 stencil
// bits of a double-buffered RGBA window format.
PIXELFORMATDESCRIPTOR pixel_format_fallback_request();

// Whether the format draws through a logical palette.
bool pixel_format_needs_palette(const PIXELFORMATDESCRIPTOR& format);

// The intensity (0..255) of channel level i of a palette entry: the `bits` bits of i above
// `shift`, spread over 0..255; 0 for a channel of other than 1, 2 or 3 bits.
int pixel_format_level(int i, int bits, int shift);

// Fills the palette of a format that needs one: 2 to the colour bits entries of the channel
// levels, with the system's static colours on a 3-3-2 layout. False (palette untouched) when the
// format needs no palette or has more colour bits than a palette holds.
bool pixel_format_build_palette(const PIXELFORMATDESCRIPTOR& format, LOGPALETTE& palette);
