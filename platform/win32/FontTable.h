#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "platform/win32/FontFace.h"
#include "platform/win32/FontMatcher.h"
#include "platform/win32/Fonts.h"

// A logical font: what CreateFontA asked for, and the face it was matched to on first use.
struct CFontObject {
    std::string faceName; // at most LF_FACESIZE - 1 characters
    int height = 0;
    int weight = FW_NORMAL;
    bool italic = false;
    unsigned pitchAndFamily = 0;

    bool matchTried = false;
    FontMatch match;
    CFontFace* face = nullptr; // owned by the table, null when nothing matched
};

struct CFontContext {
    HFONT selected = nullptr;
};

// The process-wide fonts, font device contexts and opened faces, with the FreeType library and
// the fontconfig matcher. Handles are numbers that are never reused, so a stale handle finds
// nothing.
class CFontTable {
public:
    CFontTable();
    ~CFontTable();
    CFontTable(const CFontTable&) = delete;
    CFontTable& operator=(const CFontTable&) = delete;

    HFONT AddFont(std::unique_ptr<CFontObject> font);
    CFontObject* FindFont(HFONT handle);
    // Deselects the font from every context, then deletes it.
    bool RemoveFont(HFONT handle);

    HFONTDC AddContext();
    CFontContext* FindContext(HFONTDC handle);
    bool RemoveContext(HFONTDC handle);

    // Matches the font on its first use; the face, or null when none can be found.
    CFontFace* Resolve(CFontObject& font);

    void SetForceSynthesis(bool force) { m_forceSynthesis = force; }

private:
    std::uintptr_t NextHandle() { return m_nextHandle++; }

    FT_LibraryRec_* m_library = nullptr;
    CFontMatcher m_matcher;
    std::uintptr_t m_nextHandle = 1;
    bool m_forceSynthesis = false;
    std::map<std::uintptr_t, std::unique_ptr<CFontObject>> m_fonts;
    std::map<std::uintptr_t, std::unique_ptr<CFontContext>> m_contexts;
    std::map<std::pair<std::string, int>, std::unique_ptr<CFontFace>> m_faces;
    // Recent matches by request; every mesh of a text makes a new font with the same request.
    using MatchKey = std::tuple<std::string, int, bool, unsigned, bool>;
    std::map<MatchKey, FontMatch> m_matches;
    static constexpr std::size_t kMaxCachedMatches = 256;
};

CFontTable& font_table();
