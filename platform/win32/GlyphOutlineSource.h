#pragma once

#include "platform/win32/GlyphOutline.h"

// Where text geometry reads glyph outlines: a device context with a selected font, reduced to the
// two things text geometry does with it. Outlines come in the GGO_NATIVE records of
// GlyphOutline.h, for 8-bit character codes of the Windows-1252 code page.
class CGlyphOutlineSource {
public:
    virtual ~CGlyphOutlineSource() = default;

    // Creates the font of the face at the height, weight (400 normal, 700 bold) and slant (with
    // CreateFontA's other arguments at their defaults) and selects it, releasing the font this
    // source selected before. False when no font could be made.
    virtual bool SelectFont(const char* face, int height, int weight, bool italic) = 0;
    // Deselects and releases the font selected last; reading outlines fails until the next SelectFont.
    virtual void ReleaseFont() = 0;
    // GetGlyphOutlineA with GGO_NATIVE and the identity matrix on the selected font: with a zero
    // size the bytes needed, else the bytes written; GDI_ERROR when there is no outline.
    virtual DWORD GetNativeOutline(unsigned char code, DWORD bufferSize, void* buffer) = 0;
};
