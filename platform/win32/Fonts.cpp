/*
 * Implements the Win32 font calls on the font table. CreateFontA stores a request, and
 * SelectObject puts it into a font context. GetGlyphOutlineA resolves the selected font to a face
 * on first use and returns native outlines for single-byte characters, which are taken as code
 * page 1252. Matching happens lazily, so font_match_info reports something only after a font has
 * resolved.
 */
#include "platform/win32/Fonts.h"

#include <cstring>
#include <vector>

#include "platform/text/CodePage1252.h"
#include "platform/win32/FontTable.h"

// Only the height, weight, italic flag, pitch and family, and face name are kept; the other
// arguments are ignored.
HFONT CreateFontA(int height, int /*width*/, int /*escapement*/, int /*orientation*/, int weight, DWORD italic,
                  DWORD /*underline*/, DWORD /*strikeOut*/, DWORD /*charSet*/, DWORD /*outPrecision*/,
                  DWORD /*clipPrecision*/, DWORD /*quality*/, DWORD pitchAndFamily, LPCSTR faceName)
{
    auto font = std::make_unique<CFontObject>();
    if (faceName)
        font->faceName.assign(faceName, strnlen(faceName, LF_FACESIZE - 1));
    font->height = height;
    font->weight = weight;
    font->italic = italic != 0;
    font->pitchAndFamily = pitchAndFamily;
    return font_table().AddFont(std::move(font));
}

HFONT SelectObject(HFONTDC dc, HFONT font)
{
    CFontTable& table = font_table();
    CFontContext* context = table.FindContext(dc);
    // Both handles must be live. On failure nothing changes and null is returned, the same value
    // as when nothing was selected before.
    if (!context || !table.FindFont(font))
        return nullptr;
    HFONT previous = context->selected;
    context->selected = font;
    return previous;
}

BOOL DeleteObject(HFONT font)
{
    return font_table().RemoveFont(font) ? TRUE : FALSE;
}

DWORD GetGlyphOutlineA(HFONTDC dc, UINT character, UINT format, GLYPHMETRICS* metrics, DWORD bufferSize,
                       LPVOID buffer, const MAT2* matrix)
{
    // Only GGO_NATIVE and character codes up to 0xFF are handled.
    if (format != GGO_NATIVE || !metrics || !matrix || character > 0xFF)
        return GDI_ERROR;
    CFontTable& table = font_table();
    CFontContext* context = table.FindContext(dc);
    if (!context)
        return GDI_ERROR;
    CFontObject* font = table.FindFont(context->selected);
    if (!font)
        return GDI_ERROR;
    // The first outline asked of a font triggers its matching.
    CFontFace* face = table.Resolve(*font);
    if (!face)
        return GDI_ERROR;

    std::vector<unsigned char> outline;
    // The byte goes through code page 1252 to Unicode before the face lookup.
    DWORD size = face->BuildOutline(cp1252_to_unicode((unsigned char)character), font->height, font->match.embolden,
                                    font->match.oblique, *matrix, *metrics, outline);
    if (size == GDI_ERROR)
        return GDI_ERROR;
    // A null buffer or a zero size asks only for the size, as in Win32.
    if (!buffer || bufferSize == 0)
        return size;
    // A buffer that is too small gets GDI_ERROR, and nothing is copied.
    if (bufferSize < size)
        return GDI_ERROR;
    if (size)
        std::memcpy(buffer, outline.data(), size);
    return size;
}

HFONTDC font_dc_create()
{
    return font_table().AddContext();
}

BOOL font_dc_delete(HFONTDC dc)
{
    return font_table().RemoveContext(dc) ? TRUE : FALSE;
}

bool font_match_info(HFONT font, FontMatchInfo* info)
{
    CFontObject* object = font_table().FindFont(font);
    // False until the font has resolved to a face.
    if (!object || !info || !object->face)
        return false;
    auto copy = [](char* dst, const std::string& src) {
        // The copy is cut at 63 characters plus the terminator, so each target must hold at least
        // 64 bytes.
        std::size_t n = src.size() < 63 ? src.size() : 63;
        std::memcpy(dst, src.data(), n);
        dst[n] = '\0';
    };
    copy(info->family, object->match.family);
    copy(info->style, object->match.style);
    info->syntheticBold = object->match.embolden;
    info->syntheticItalic = object->match.oblique;
    return true;
}

void font_set_force_synthesis(bool force)
{
    // Only fonts that have not yet been matched see the new mode, because Resolve keeps each
    // font's first result.
    font_table().SetForceSynthesis(force);
}
