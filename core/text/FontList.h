#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/text/GlyphExtruder.h"
#include "core/text/TextFont.h"

// The fonts and glyphs of every text of a scene, owned by the scene document and shared by all its
// texts: texts with the same face, weight, slant and thickness share one set of glyphs. Fonts and
// glyphs go with the list.
class CFontList {
public:
    CFontList();
    ~CFontList();
    CFontList(const CFontList&) = delete;
    CFontList& operator=(const CFontList&) = delete;

    // The first font with this face (compared exactly), bold, italic and extruder thickness; null
    // when there is none.
    CTextFont* Find(const std::string& face, bool bold, bool italic, const GlyphExtruder& extruder) const;
    // Appends the font and gives it back.
    CTextFont* Add(std::unique_ptr<CTextFont> font);

    int GetCount() const { return int(m_fonts.size()); }
    CTextFont* Get(int i) const;
    void Clear() { m_fonts.clear(); }

private:
    std::vector<std::unique_ptr<CTextFont>> m_fonts;
};
