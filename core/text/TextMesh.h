#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/text/GlyphBounds.h"
#include "core/text/GlyphExtruder.h"
#include "core/text/TextTriangleList.h"

class CFontList;
class CGlyph;
class CGlyphOutlineSource;
class CTextFont;

// The triangles of one line of text: glyphs laid out left to right from x = 0, their contours
// tessellated into front caps, and the side walls of an extruded text. Built once; a change of the
// text makes a new mesh.
class CTextMesh {
public:
    // The font list and the source are not owned; without a font list the mesh keeps its glyphs
    // itself. The extruder is not owned and must live while the mesh is built.
    CTextMesh(const std::string& face, const std::string& text, bool bold, bool italic, CGlyphOutlineSource* source,
              CFontList* fontList, const GlyphExtruder* extruder);
    ~CTextMesh();
    CTextMesh(const CTextMesh&) = delete;
    CTextMesh& operator=(const CTextMesh&) = delete;

    // Creates the font, builds the glyphs (falling back to "Arial" once) and tessellates them.
    // When `afford` is given it is asked, once the glyphs are known and before anything is laid
    // out, whether the scene can afford what the text will make (GetWork); when it answers false
    // the mesh stays empty.
    void Build(const std::function<bool(std::int64_t)>& afford = nullptr);
    // An upper bound of what laying out the glyphs makes, in units of work (points and triangles):
    // for each character its front points and cap triangles (at most the points and two for
    // each contour), the tessellator's sweep over its contours (their points squared over 32, as
    // for a model's faces), and for an extruded text its side points and triangles (two of each
    // for every front point). Known once Build has read the glyphs.
    std::int64_t GetWork() const { return m_work; }

    const GlyphBounds& GetBounds() const { return m_bounds; }
    const TextTriangleList& GetCapTriangles() const { return m_caps; }
    const TextTriangleList& GetSideTriangles() const { return m_sides; }
    int GetCharacterCount() const { return m_characterCount; }
    // The face the glyphs came from: the one asked for, or "Arial" after the fallback.
    const std::string& GetFaceName() const { return m_face; }
    float GetPen() const { return m_pen; }

    static constexpr int kFontHeight = 0x4000;
    // Characters laid out at most; the rest of a longer text is not drawn.
    static constexpr std::size_t kMaxCharacters = 4096;

private:
    void SelectFont();
    bool BuildGlyphs();
    CGlyph* ReadOutline(unsigned char code);
    void Tessellate();
    void AddGlyph(const CGlyph& glyph);

    std::string m_face;
    std::string m_text;
    bool m_bold;
    bool m_italic;
    CGlyphOutlineSource* m_source; // not owned
    CFontList* m_fontList;         // not owned
    std::unique_ptr<CFontList> m_ownFonts;
    const GlyphExtruder* m_extruder; // not owned
    CTextFont* m_font = nullptr;     // in the font list, while building
    TextTriangleList m_caps;
    TextTriangleList m_sides;
    // One per character while building; dropped afterwards, since the glyphs belong to the font list.
    std::vector<const CGlyph*> m_glyphs;
    float m_pen = 0.0f;
    GlyphBounds m_bounds;
    int m_characterCount = 0;
    std::int64_t m_work = 0;
};
