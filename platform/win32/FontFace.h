#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/GlyphOutline.h"

struct FT_LibraryRec_;
struct FT_FaceRec_;

// One scalable face of a font file, opened with FreeType, and the outlines of its glyphs in the
// native records. Faces are shared by every font matched to them; bold and italic synthesis are
// asked for per call.
class CFontFace {
public:
    ~CFontFace();
    CFontFace(const CFontFace&) = delete;
    CFontFace& operator=(const CFontFace&) = delete;

    // Null when the file cannot be opened as a scalable face.
    static std::unique_ptr<CFontFace> Open(FT_LibraryRec_* library, const std::string& file, int index);

    // The outline of a Unicode character at the given height (Win32 meaning: positive = cell
    // height, negative = em height), transformed by the matrix. Returns the bytes of the records
    // (0 for a glyph without contours), or GDI_ERROR when the face has no glyph for the character.
    DWORD BuildOutline(std::uint32_t codepoint, int height, bool embolden, bool oblique, const MAT2& matrix,
                       GLYPHMETRICS& metrics, std::vector<unsigned char>& out);

private:
    explicit CFontFace(FT_FaceRec_* face);
    unsigned GlyphIndex(std::uint32_t codepoint) const;

    FT_FaceRec_* m_face;
    bool m_symbol = false;   // only a symbol character map: characters live at 0xF000 + code
    double m_cellUnits = 1;  // ascent plus descent in font units, as Windows measures the cell
    double m_emUnits = 1;
};
