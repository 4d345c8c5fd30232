/*
 * Stores a font's identity and fills each glyph slot at most once; a glyph offered for a filled
 * slot is dropped.
 */
#include "core/text/TextFont.h"

CTextFont::CTextFont(const std::string& face, bool bold, bool italic, const GlyphExtruder& extruder)
    : m_face(face), m_bold(bold ? 1 : 0), m_italic(italic ? 1 : 0), m_extruder(extruder)
{
}

CGlyph* CTextFont::SetGlyph(unsigned char code, std::unique_ptr<CGlyph> glyph)
{
    if (!m_glyphs[code])
        m_glyphs[code] = std::move(glyph);
    return m_glyphs[code].get();
}
