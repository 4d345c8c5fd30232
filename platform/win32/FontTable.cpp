/*
 * Owns the process-wide FreeType library, the fontconfig matcher and the maps of fonts, font
 * contexts, opened faces and cached matches. Resolve links a font to a face on first use. A
 * request is first looked up in the match cache, then matched through fontconfig. The resulting
 * file and index are looked up in the faces map, and opened only if absent.
 */
#include "platform/win32/FontTable.h"

#include <ft2build.h>
#include FT_FREETYPE_H

CFontTable::CFontTable()
{
    FT_Library library = nullptr;
    // If initialisation fails, m_library stays null, and every later CFontFace::Open returns null,
    // so no font resolves.
    if (FT_Init_FreeType(&library) == 0)
        m_library = library;
}

CFontTable::~CFontTable()
{
    // Faces belong to the library and go before it.
    for (auto& font : m_fonts)
        font.second->face = nullptr;
    // Each face's destructor calls FT_Done_Face, which has to happen before the library is
    // released.
    m_faces.clear();
    if (m_library)
        FT_Done_FreeType(m_library);
}

HFONT CFontTable::AddFont(std::unique_ptr<CFontObject> font)
{
    // Fonts and contexts draw from one counter starting at 1, so no handle is null and no number
    // is both a font and a context.
    std::uintptr_t id = NextHandle();
    m_fonts[id] = std::move(font);
    return reinterpret_cast<HFONT>(id);
}

CFontObject* CFontTable::FindFont(HFONT handle)
{
    auto it = m_fonts.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == m_fonts.end() ? nullptr : it->second.get();
}

bool CFontTable::RemoveFont(HFONT handle)
{
    auto it = m_fonts.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == m_fonts.end())
        return false;
    // Contexts that had the font selected lose it, so GetGlyphOutlineA on them fails instead of
    // finding a deleted font.
    for (auto& context : m_contexts)
        if (context.second->selected == handle)
            context.second->selected = nullptr;
    m_fonts.erase(it);
    return true;
}

HFONTDC CFontTable::AddContext()
{
    std::uintptr_t id = NextHandle();
    m_contexts[id] = std::make_unique<CFontContext>();
    return reinterpret_cast<HFONTDC>(id);
}

CFontContext* CFontTable::FindContext(HFONTDC handle)
{
    auto it = m_contexts.find(reinterpret_cast<std::uintptr_t>(handle));
    return it == m_contexts.end() ? nullptr : it->second.get();
}

bool CFontTable::RemoveContext(HFONTDC handle)
{
    // Removing a context leaves the font that was selected into it alive.
    return m_contexts.erase(reinterpret_cast<std::uintptr_t>(handle)) != 0;
}

CFontFace* CFontTable::Resolve(CFontObject& font)
{
    // A failed match is not retried: the font keeps a null face for good.
    if (font.matchTried)
        return font.face;
    font.matchTried = true;

    // The synthesis mode is part of the key, so matches made in the other mode are not reused.
    MatchKey key{font.faceName, font.weight, font.italic, font.pitchAndFamily, m_forceSynthesis};
    auto cached = m_matches.find(key);
    if (cached != m_matches.end()) {
        font.match = cached->second;
    } else {
        if (!m_matcher.Match(font.faceName, font.weight, font.italic, font.pitchAndFamily, m_forceSynthesis, font.match))
            return nullptr;
        // At 256 entries the whole cache is emptied, not just the oldest entries.
        if (m_matches.size() >= kMaxCachedMatches)
            m_matches.clear();
        m_matches[key] = font.match;
    }

    // Fonts matched to the same file and face index share one opened face, which stays open until
    // the table is destroyed.
    auto faceKey = std::make_pair(font.match.file, font.match.index);
    auto it = m_faces.find(faceKey);
    if (it == m_faces.end()) {
        std::unique_ptr<CFontFace> face = CFontFace::Open(m_library, font.match.file, font.match.index);
        if (!face)
            return nullptr;
        it = m_faces.emplace(faceKey, std::move(face)).first;
    }
    font.face = it->second.get();
    return font.face;
}

CFontTable& font_table()
{
    // Made on the first call and destroyed at process exit.
    static CFontTable table;
    return table;
}
