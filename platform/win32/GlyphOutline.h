#pragma once

// The records of a glyph outline as GetGlyphOutlineA hands it out with GGO_NATIVE: a sequence of
// polygons, each a TTPOLYGONHEADER followed by TTPOLYCURVE records, all coordinates FIXED 16.16.
// The layouts are the Win32 ones, so code written against them reads our outlines unchanged.
//
// The plain integer types are declared with exactly the Win32 widths; the window layer's
// declarations name the same types, so both headers may meet in one translation unit.

#include <cstdint>

#include "platform/win32/Win32Constants.h"

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using LONG = std::int32_t;
using SHORT = std::int16_t;
using BOOL = int;
using LPCSTR = const char*;
using LPVOID = void*;

// 16.16 fixed point: the number is value + fract / 65536 (two's complement split, so -0.5 is
// value -1, fract 0x8000).
struct FIXED {
    WORD fract;
    SHORT value;
};

struct POINTFX {
    FIXED x;
    FIXED y;
};

// The transformation applied to an outline: x' = x eM11 + y eM21, y' = x eM12 + y eM22.
struct MAT2 {
    FIXED eM11;
    FIXED eM12;
    FIXED eM21;
    FIXED eM22;
};

// Placement of the glyph in the character cell, in device units. The origin is declared in place
// (two LONGs, as the Win32 POINT) so that this header does not define POINT itself.
struct GLYPHMETRICS {
    UINT gmBlackBoxX;
    UINT gmBlackBoxY;
    struct {
        LONG x;
        LONG y;
    } gmptGlyphOrigin;
    SHORT gmCellIncX;
    SHORT gmCellIncY;
};

// One closed contour: cb counts the bytes of the header and of all its curve records.
struct TTPOLYGONHEADER {
    DWORD cb;
    DWORD dwType; // TT_POLYGON_TYPE
    POINTFX pfxStart;
};

// One run of segments: cpfx points follow in place (the array is declared with one entry).
struct TTPOLYCURVE {
    WORD wType; // TT_PRIM_LINE, TT_PRIM_QSPLINE or TT_PRIM_CSPLINE
    WORD cpfx;
    POINTFX apfx[1];
};

static_assert(sizeof(FIXED) == 4 && sizeof(POINTFX) == 8 && sizeof(MAT2) == 16);
static_assert(sizeof(TTPOLYGONHEADER) == 16 && sizeof(TTPOLYCURVE) == 12);
static_assert(sizeof(GLYPHMETRICS) == 20);

// Bytes of a TTPOLYCURVE record carrying n points.
constexpr DWORD TTPOLYCURVE_HEADER_SIZE = 4;
constexpr DWORD ttpolycurve_size(DWORD n) { return TTPOLYCURVE_HEADER_SIZE + n * DWORD(sizeof(POINTFX)); }

constexpr UINT GGO_METRICS = 0;
constexpr UINT GGO_NATIVE = 2;
constexpr UINT GGO_GLYPH_INDEX = 0x0080;

constexpr DWORD TT_POLYGON_TYPE = 24;
constexpr WORD TT_PRIM_LINE = 1;
constexpr WORD TT_PRIM_QSPLINE = 2;
constexpr WORD TT_PRIM_CSPLINE = 3;
