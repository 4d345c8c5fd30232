#include "TextFixture.h"

#include "core/text/FontList.h"
#include "core/text/GeomText.h"
#include "player/FontGlyphSource.h"

struct TextFixture::Fonts {
    CFontGlyphSource source;
    CFontList list;
};

TextFixture::TextFixture() : m_fonts(std::make_unique<Fonts>()) {}

TextFixture::~TextFixture() = default;

std::unique_ptr<CGeomText> TextFixture::Make(const char* name, const char* text, float size, float thickness)
{
    auto geometry = std::make_unique<CGeomText>(name);
    geometry->SetDeviceContext(&m_fonts->source);
    geometry->SetFontList(&m_fonts->list);
    geometry->SetText(text);
    geometry->SetSize(size);
    geometry->SetThickness(thickness);
    geometry->Rebuild();
    return geometry;
}
