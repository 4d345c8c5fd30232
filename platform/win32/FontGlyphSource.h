#pragma once

#include "platform/win32/Fonts.h"
#include "platform/win32/GlyphOutlineSource.h"

// Glyph outlines from the installed fonts, through a font device context of its own (so it
// works without any window). It owns the fonts it creates and deletes each when the next one is
// selected, when released and at the latest with itself.
class CFontGlyphSource : public CGlyphOutlineSource {
public:
    CFontGlyphSource();
    ~CFontGlyphSource() override;
    CFontGlyphSource(const CFontGlyphSource&) = delete;
    CFontGlyphSource& operator=(const CFontGlyphSource&) = delete;

    bool SelectFont(const char* face, int height, int weight, bool italic) override;
    void ReleaseFont() override;
    DWORD GetNativeOutline(unsigned char code, DWORD bufferSize, void* buffer) override;

    HFONTDC GetDeviceContext() const { return m_dc; }
    HFONT GetSelectedFont() const { return m_font; }

private:
    HFONTDC m_dc = nullptr;
    HFONT m_font = nullptr;
};
