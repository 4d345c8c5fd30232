#pragma once

#include "core/text/GlyphOutline.h"
#include "platform/win32/Fonts.h"

// Glyph outlines for text geometry from the installed fonts (CreateFontA and GetGlyphOutlineA),
// through a font device context of its own (so it works without any window). It owns the fonts it creates and deletes each when the next one is
// selected, when released and at the latest with itself.
class CFontGlyphSource : public CGlyphOutlineSource {
public:
    CFontGlyphSource();
    ~CFontGlyphSource() override;
    CFontGlyphSource(const CFontGlyphSource&) = delete;
    CFontGlyphSource& operator=(const CFontGlyphSource&) = delete;

    bool SelectFont(const char* face, int height, int weight, bool italic) override;
    void ReleaseFont() override;
    bool GetOutline(unsigned char code, GlyphOutline& outline) override;
    // GetGlyphOutlineA with GGO_NATIVE and the identity matrix on the selected font: with a zero
    // size the bytes needed, else the bytes written; GDI_ERROR when there is no outline.
    DWORD GetNativeOutline(unsigned char code, DWORD bufferSize, void* buffer);

    // Larger outlines are refused as broken.
    static constexpr DWORD kMaxOutlineBytes = 1u << 22;

    HFONTDC GetDeviceContext() const { return m_dc; }
    HFONT GetSelectedFont() const { return m_font; }

private:
    HFONTDC m_dc = nullptr;
    HFONT m_font = nullptr;
};
