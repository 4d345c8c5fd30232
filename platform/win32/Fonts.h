#pragma once

// The font calls of the Win32 graphics interface that text geometry uses: CreateFontA,
// SelectObject, DeleteObject and GetGlyphOutlineA (GGO_NATIVE), over FreeType and fontconfig.
//
// Fonts are selected into a font device context, an opaque handle of this layer that needs no
// window, so glyph outlines are read headless. A device context from the window layer's GetDC
// maps onto one of these: the window layer keeps one font device context per HDC it hands out
// (made on first use with font_dc_create, deleted with the HDC) and forwards the font calls on
// that HDC to it.
//
// Handles are checked on every call: a stale or made-up handle makes the call fail.

#include "platform/win32/GlyphOutline.h"

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

struct Win32FontHandle;
struct Win32FontDeviceContext;

using HFONT = Win32FontHandle*;
using HFONTDC = Win32FontDeviceContext*;

constexpr int LF_FACESIZE = 32; // face names are cut to 31 characters, as the logical font does

constexpr int FW_DONTCARE = 0;
constexpr int FW_NORMAL = 400;
constexpr int FW_SEMIBOLD = 600;
constexpr int FW_BOLD = 700;

constexpr DWORD ANSI_CHARSET = 0;
constexpr DWORD DEFAULT_CHARSET = 1;
constexpr DWORD OUT_DEFAULT_PRECIS = 0;
constexpr DWORD CLIP_DEFAULT_PRECIS = 0;
constexpr DWORD DEFAULT_QUALITY = 0;

// Pitch in the low two bits, family in the high four.
constexpr DWORD DEFAULT_PITCH = 0;
constexpr DWORD FIXED_PITCH = 1;
constexpr DWORD VARIABLE_PITCH = 2;
constexpr DWORD FF_DONTCARE = 0x00;
constexpr DWORD FF_ROMAN = 0x10;
constexpr DWORD FF_SWISS = 0x20;
constexpr DWORD FF_MODERN = 0x30;

// A logical font. Width, escapement, orientation, underline, strike-out, character set and the
// precision and quality hints are accepted and not used: outlines are always upright and in the
// Windows-1252 code page. A positive height is the character cell height (ascent plus descent),
// a negative one the em height, as in Win32. Never fails for a face that is not installed: the
// face is matched when an outline is first read.
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR faceName);

// Selects the font into the device context; returns the font selected before (null when there was
// none), or null when either handle is invalid.
HFONT SelectObject(HFONTDC dc, HFONT font);

// Deletes the font. A font still selected somewhere is deselected first, so no device context keeps
// a deleted font. FALSE for an invalid handle.
BOOL DeleteObject(HFONT font);

// With GGO_NATIVE: the outline of the 8-bit character code (Windows-1252) of the selected font in
// the TrueType records of GlyphOutline.h, transformed by the matrix. With a zero size and a null
// buffer it returns the size needed, otherwise the bytes written. A glyph without contours (a
// space) has size 0. GDI_ERROR when the device context has no font, no face can be found, the
// code has no glyph in the face, the buffer is too small, the metrics or the matrix are null,
// or the format is not GGO_NATIVE.
DWORD GetGlyphOutlineA(HFONTDC dc, UINT character, UINT format, GLYPHMETRICS* metrics, DWORD bufferSize,
                       LPVOID buffer, const MAT2* matrix);

// A font device context without a window; null only when the handle space is exhausted.
HFONTDC font_dc_create();
// Deletes the device context (its selected font stays alive). FALSE for an invalid handle.
BOOL font_dc_delete(HFONTDC dc);

// Test-facing: how a font was matched, filled once an outline has been read through it.
struct FontMatchInfo {
    char family[64];     // the face's family name
    char style[64];      // the face's style name
    bool syntheticBold;  // emboldened because the face is not bold
    bool syntheticItalic; // sheared because the face is upright
};
// False when the handle is invalid or the font has not been matched yet.
bool font_match_info(HFONT font, FontMatchInfo* info);
// Test-facing: synthesise bold and italic even where the family has such a face, so that the
// synthesis runs on any machine. Affects fonts matched afterwards.
void font_set_force_synthesis(bool force);
