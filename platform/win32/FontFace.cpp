/*
 * Turns one glyph of a FreeType face into the native outline records and metrics. The glyph is
 * loaded in unscaled font units and may be made bolder or slanted there. Its outline is then
 * walked through the four callbacks, which apply the caller's 2x2 matrix and a scale taken from
 * the requested height, and write the result through CNativeOutlineWriter. The writer's bounds
 * give the black box. The advance is pushed through the same transform. The cell height used for
 * positive heights comes from the OS/2 table's Windows ascent and descent, falling back to the
 * face's ascender and descender, then to the em.
 */
#include "platform/win32/FontFace.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include "platform/win32/NativeOutlineWriter.h"

namespace {

// A cell of 12 device units for a zero height, the size a default logical font asks for.
constexpr double kDefaultCellHeight = 12.0;
// The shear of a synthetic italic (about 12 degrees) and the stroke growth of a synthetic bold
// (a 24th of the em), as FreeType's own synthesis uses them.
constexpr FT_Fixed kObliqueShear = 0x0366A;
// For a 2048-unit em the strength is 2048 / 24 = 85 font units, and the advance grows by the same
// amount.
constexpr int kEmboldenDivisor = 24;

// Shared by the callbacks for one decomposition. The last on-curve point and last control point
// are kept to tell whether two conics meet at an implied point.
struct DecomposeState {
    CNativeOutlineWriter* writer;
    double scale;
    double m11, m12, m21, m22;
    FT_Vector current;
    FT_Vector lastControl;
    bool lastWasConic;

    // Applies the matrix, then the scale. With the identity matrix and a scale of 0.01, the point
    // (1000, 500) becomes (10, 5).
    double X(const FT_Vector* v) const { return (double(v->x) * m11 + double(v->y) * m21) * scale; }
    double Y(const FT_Vector* v) const { return (double(v->x) * m12 + double(v->y) * m22) * scale; }
};

int move_to(const FT_Vector* to, void* user)
{
    auto* s = static_cast<DecomposeState*>(user);
    s->writer->MoveTo(s->X(to), s->Y(to));
    s->current = *to;
    s->lastWasConic = false;
    return 0;
}

int line_to(const FT_Vector* to, void* user)
{
    auto* s = static_cast<DecomposeState*>(user);
    s->writer->LineTo(s->X(to), s->Y(to));
    s->current = *to;
    s->lastWasConic = false;
    return 0;
}

int conic_to(const FT_Vector* control, const FT_Vector* to, void* user)
{
    auto* s = static_cast<DecomposeState*>(user);
    // FreeType hands consecutive off-curve points over with the on-curve point between them
    // made explicit, computed exactly like this.
    bool joins = s->lastWasConic && s->current.x == (s->lastControl.x + control->x) / 2 &&
                 s->current.y == (s->lastControl.y + control->y) / 2;
    // joins is true only when the point reached by the previous conic lies exactly at the midpoint
    // of the two controls.
    s->writer->ConicTo(s->X(control), s->Y(control), s->X(to), s->Y(to), joins);
    s->current = *to;
    // The control point is kept only for the next conic's test; a line, cubic or move clears
    // lastWasConic.
    s->lastControl = *control;
    s->lastWasConic = true;
    return 0;
}

int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    auto* s = static_cast<DecomposeState*>(user);
    s->writer->CubicTo(s->X(c1), s->Y(c1), s->X(c2), s->Y(c2), s->X(to), s->Y(to));
    s->current = *to;
    s->lastWasConic = false;
    return 0;
}

// A NaN fails the first test and gives -32768. Otherwise the value is clamped and rounded half
// away from zero, so 40000.4 gives 32767 and 12.5 gives 13.
SHORT clamp_short(double v)
{
    if (!(v >= -32768.0))
        return -32768;
    if (v > 32767.0)
        return 32767;
    return SHORT(std::lround(v));
}

} // namespace

CFontFace::CFontFace(FT_FaceRec_* face) : m_face(face)
{
    // A zero em size is replaced by 1, so the divisions in BuildOutline never divide by zero.
    m_emUnits = face->units_per_EM > 0 ? face->units_per_EM : 1;
    double cell = 0;
    // The OS/2 table is used only when it exists and its version is not 0xFFFF; a zero sum falls
    // through to the ascender and descender.
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF)
        cell = double(os2->usWinAscent) + double(os2->usWinDescent);
    if (cell <= 0)
        cell = double(face->ascender) - double(face->descender);
    m_cellUnits = cell > 0 ? cell : m_emUnits;
    // The symbol map is tried only when there is no Unicode map; with neither, m_symbol stays
    // false and lookups go to whichever map FreeType left selected.
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0)
        m_symbol = FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0;
}

CFontFace::~CFontFace()
{
    FT_Done_Face(m_face);
}

std::unique_ptr<CFontFace> CFontFace::Open(FT_LibraryRec_* library, const std::string& file, int index)
{
    FT_Face face = nullptr;
    // A null library is refused before FreeType is called.
    if (!library || FT_New_Face(library, file.c_str(), index, &face) != 0)
        return nullptr;
    // Bitmap-only faces are closed again and refused, because BuildOutline needs outlines.
    if (!FT_IS_SCALABLE(face)) {
        FT_Done_Face(face);
        return nullptr;
    }
    return std::unique_ptr<CFontFace>(new CFontFace(face));
}

unsigned CFontFace::GlyphIndex(std::uint32_t codepoint) const
{
    // In a symbol-only face, code 0x41 is looked up as 0xF041.
    if (m_symbol)
        return FT_Get_Char_Index(m_face, 0xF000u | codepoint);
    return FT_Get_Char_Index(m_face, codepoint);
}

DWORD CFontFace::BuildOutline(std::uint32_t codepoint, int height, bool embolden, bool oblique, const MAT2& matrix,
                              GLYPHMETRICS& metrics, std::vector<unsigned char>& out)
{
    out.clear();
    unsigned index = GlyphIndex(codepoint);
    // Glyph index 0 is FreeType's missing glyph.
    if (index == 0)
        return GDI_ERROR;
    // Font units, unhinted: the scale to device units is applied in double precision below.
    if (FT_Load_Glyph(m_face, index, FT_LOAD_NO_SCALE) != 0 || m_face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
        return GDI_ERROR;

    FT_GlyphSlot slot = m_face->glyph;
    // The advance is read in font units before synthesis, so emboldening has to add to it
    // explicitly.
    FT_Pos advance = slot->advance.x;
    if (embolden) {
        FT_Pos strength = FT_Pos(m_emUnits) / kEmboldenDivisor;
        if (FT_Outline_Embolden(&slot->outline, strength) != 0)
            return GDI_ERROR;
        advance += strength;
    }
    if (oblique) {
        // A 16.16 matrix with x' = x + shear * y, so points slant right in proportion to their
        // height above the baseline.
        FT_Matrix shear{0x10000, kObliqueShear, 0, 0x10000};
        FT_Outline_Transform(&slot->outline, &shear);
    }

    double scale;
    // For example, height 16 with a 2400-unit cell gives 16 / 2400, height -16 with a 2048-unit em
    // gives 16 / 2048, and height 0 gives 12 / 2400.
    if (height > 0)
        scale = double(height) / m_cellUnits;
    else if (height < 0)
        scale = -double(height) / m_emUnits;
    else
        scale = kDefaultCellHeight / m_cellUnits;

    CNativeOutlineWriter writer;
    DecomposeState state{&writer,
                         scale,
                         fixed_to_double(matrix.eM11),
                         fixed_to_double(matrix.eM12),
                         fixed_to_double(matrix.eM21),
                         fixed_to_double(matrix.eM22),
                         {0, 0},
                         {0, 0},
                         false};
    // Zero shift and delta pass the points in font units as they are; the scaling happens in X and
    // Y.
    FT_Outline_Funcs funcs{move_to, line_to, conic_to, cubic_to, 0, 0};
    if (FT_Outline_Decompose(&slot->outline, &funcs, &state) != 0)
        return GDI_ERROR;
    out = writer.Finish();

    metrics = GLYPHMETRICS{};
    // An outline without points, such as a space, gets a 1 by 1 box at origin (0, 0).
    if (writer.HasPoints() && !out.empty()) {
        // The box grows outward to whole units: a MinX of 0.3 and a MaxX of 7.2 give left 0 and
        // width 8. The width and height are never below 1.
        double left = std::floor(writer.MinX()), top = std::ceil(writer.MaxY());
        metrics.gmBlackBoxX = UINT(std::max(1.0, std::ceil(writer.MaxX()) - left));
        metrics.gmBlackBoxY = UINT(std::max(1.0, top - std::floor(writer.MinY())));
        metrics.gmptGlyphOrigin.x = LONG(left);
        metrics.gmptGlyphOrigin.y = LONG(top);
    } else {
        metrics.gmBlackBoxX = metrics.gmBlackBoxY = 1;
    }
    // The advance goes through the same matrix and scale, so a rotated matrix also yields a
    // vertical increment.
    FT_Vector adv{advance, 0};
    metrics.gmCellIncX = clamp_short(state.X(&adv));
    metrics.gmCellIncY = clamp_short(state.Y(&adv));
    // 0 for a glyph without contours.
    return DWORD(out.size());
}
