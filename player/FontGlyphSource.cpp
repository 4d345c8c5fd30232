#include "player/FontGlyphSource.h"

#include <vector>

#include "player/NativeGlyphOutline.h"

CFontGlyphSource::CFontGlyphSource() : m_dc(font_dc_create()) {}

CFontGlyphSource::~CFontGlyphSource()
{
    ReleaseFont();
    font_dc_delete(m_dc);
}

bool CFontGlyphSource::SelectFont(const char* face, int height, int weight, bool italic)
{
    if (!m_dc)
        return false;
    // Pitch-and-family 4 sets no pitch and no family bit that matching uses: the face name decides.
    HFONT font = CreateFontA(height, 0, 0, 0, weight, italic ? 1 : 0, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 4, face);
    if (!font)
        return false;
    // Both handles are valid, so the selection succeeds; what it hands back is our previous font.
    SelectObject(m_dc, font);
    if (m_font)
        DeleteObject(m_font);
    m_font = font;
    return true;
}

void CFontGlyphSource::ReleaseFont()
{
    if (m_font)
        DeleteObject(m_font);
    m_font = nullptr;
}

DWORD CFontGlyphSource::GetNativeOutline(unsigned char code, DWORD bufferSize, void* buffer)
{
    static const MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS metrics;
    return GetGlyphOutlineA(m_dc, code, GGO_NATIVE, &metrics, bufferSize, buffer, &identity);
}

bool CFontGlyphSource::GetOutline(unsigned char code, GlyphOutline& outline)
{
    outline.contours.clear();
    const DWORD size = GetNativeOutline(code, 0, nullptr);
    if (size == 0 || size == GDI_ERROR || size > kMaxOutlineBytes)
        return false;
    std::vector<unsigned char> buffer(size);
    if (GetNativeOutline(code, size, buffer.data()) != size)
        return false;
    return glyph_outline_from_native(buffer.data(), buffer.size(), outline);
}
