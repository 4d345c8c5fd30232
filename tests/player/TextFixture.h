#pragma once

#include <memory>

class CGeomText;

// Text geometries built from the installed fonts, with the glyph source and font list they use
// (kept apart because the font layer's header and the window layer's do not meet in one file).
class TextFixture {
public:
    TextFixture();
    ~TextFixture();
    // A rebuilt text of the given size and thickness.
    std::unique_ptr<CGeomText> Make(const char* name, const char* text, float size, float thickness);

private:
    struct Fonts;
    std::unique_ptr<Fonts> m_fonts;
};
