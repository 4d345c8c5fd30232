/*
 * Keeps the fonts in the order they were added and finds them by a linear search.
 */
#include "core/text/FontList.h"

CFontList::CFontList() = default;

CFontList::~CFontList() = default;

CTextFont* CFontList::Find(const std::string& face, bool bold, bool italic, const GlyphExtruder& extruder) const
{
    for (const auto& font : m_fonts) {
        // Of the extruder only the thickness is compared, so fonts that differ only in layer count
        // or profile match each other.
        if (font->GetFace() == face && font->IsBold() == bold && font->IsItalic() == italic &&
            font->GetExtruder().thickness == extruder.thickness)
            return font.get();
    }
    return nullptr;
}

CTextFont* CFontList::Add(std::unique_ptr<CTextFont> font)
{
    if (!font)
        return nullptr;
    m_fonts.push_back(std::move(font));
    return m_fonts.back().get();
}

CTextFont* CFontList::Get(int i) const
{
    if (i < 0 || i >= int(m_fonts.size()))
        return nullptr;
    return m_fonts[std::size_t(i)].get();
}
