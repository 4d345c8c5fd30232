#pragma once

#include <array>
#include <memory>
#include <string>

#include "core/text/Glyph.h"
#include "core/text/GlyphExtruder.h"

// The glyphs of one face, weight, slant and extrusion thickness, one slot per 8-bit character
// code, built on first use and kept for the life of the font list.
class CTextFont {
public:
    CTextFont(const std::string& face, bool bold, bool italic, const GlyphExtruder& extruder);

    const std::string& GetFace() const { return m_face; }
    bool IsBold() const { return m_bold != 0; }
    bool IsItalic() const { return m_italic != 0; }
    const GlyphExtruder& GetExtruder() const { return m_extruder; }

    CGlyph* GetGlyph(unsigned char code) const { return m_glyphs[code].get(); }
    // Fills an empty slot and gives the glyph kept there (the earlier one when it was filled).
    CGlyph* SetGlyph(unsigned char code, std::unique_ptr<CGlyph> glyph);

private:
    std::string m_face;
    int m_bold;
    int m_italic;
    std::array<std::unique_ptr<CGlyph>, 256> m_glyphs;
    GlyphExtruder m_extruder;
};
