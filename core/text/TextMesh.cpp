#include "core/text/TextMesh.h"

#include <array>
#include <deque>

#include <GL/glu.h>

#include "core/text/FontList.h"
#include "core/text/Glyph.h"
#include "core/text/GlyphOutline.h"
#include "core/text/TextFont.h"

namespace {

constexpr int kWeightNormal = 400;
constexpr int kWeightBold = 700;
constexpr unsigned char kSpace = 32;
constexpr float kLetterSpacing = 0.1f;

// What the tessellator's callbacks work on for one text.
struct TessState {
    TextTriangleList* caps;
    std::deque<std::array<GLdouble, 3>> vertices; // stable addresses while a polygon is open
    GLenum type = 0;
    int first = 0; // first cap point of the current primitive
    int count = 0; // vertices of the current primitive so far
};

void triangle(TextTriangleList& list, int a, int b, int c)
{
    list.indices.insert(list.indices.end(), {a, b, c});
}

void tess_begin(GLenum type, void* data)
{
    auto* s = static_cast<TessState*>(data);
    s->type = type;
    s->first = s->caps->PointCount();
    s->count = 0;
}

void tess_vertex(void* vertex, void* data)
{
    auto* s = static_cast<TessState*>(data);
    const auto* v = static_cast<const GLdouble*>(vertex);
    s->caps->points.emplace_back(float(v[0]), float(v[1]), float(v[2]));
    const int j = s->count++;
    // Positions within the primitive, offset by the primitive's first cap point.
    const int o = s->first;
    switch (s->type) {
    case GL_TRIANGLES:
        if (j % 3 == 2)
            triangle(*s->caps, o + j - 2, o + j - 1, o + j);
        break;
    case GL_TRIANGLE_FAN:
        if (j >= 2)
            triangle(*s->caps, o, o + j - 1, o + j);
        break;
    case GL_TRIANGLE_STRIP:
        if (j >= 2) {
            if (j % 2 == 0)
                triangle(*s->caps, o + j - 1, o + j, o + j - 2);
            else
                triangle(*s->caps, o + j - 2, o + j, o + j - 1);
        }
        break;
    default:
        break;
    }
}

void tess_end(void* /*data*/) {}

void tess_error(GLenum /*error*/) {}

// Where outlines cross, the tessellator asks for a vertex at the crossing.
void tess_combine(GLdouble coords[3], void* /*neighbours*/[4], GLfloat /*weights*/[4], void** out, void* data)
{
    auto* s = static_cast<TessState*>(data);
    s->vertices.push_back({coords[0], coords[1], coords[2]});
    *out = s->vertices.back().data();
}

struct TessDeleter {
    void operator()(GLUtesselator* t) const { gluDeleteTess(t); }
};

} // namespace

CTextMesh::CTextMesh(const std::string& face, const std::string& text, bool bold, bool italic,
                     CGlyphOutlineSource* source, CFontList* fontList, const GlyphExtruder* extruder)
    : m_face(face), m_text(text), m_bold(bold), m_italic(italic), m_source(source), m_fontList(fontList),
      m_extruder(extruder)
{
    if (!m_fontList) {
        m_ownFonts = std::make_unique<CFontList>();
        m_fontList = m_ownFonts.get();
    }
}

CTextMesh::~CTextMesh() = default;

void CTextMesh::Build(const std::function<bool(std::int64_t)>& afford)
{
    SelectFont();
    bool built = BuildGlyphs();
    if (!built) {
        m_face = "Arial";
        SelectFont();
        built = BuildGlyphs();
    }
    if (!built)
        m_glyphs.clear();
    m_work = 0;
    for (const CGlyph* glyph : m_glyphs) {
        const std::int64_t front = glyph->FrontPointCount();
        m_work += 2 * front + 2 * std::int64_t(glyph->contourCount) + (front * front + 31) / 32 +
                  (glyph->sideTriangles.empty() ? 0 : 4 * front);
    }
    if (afford && !afford(m_work))
        m_glyphs.clear();
    m_characterCount = int(m_glyphs.size());
    Tessellate();
    m_glyphs.clear();
    m_font = nullptr;
    // The device context's font is not needed once the outlines are read.
    if (m_source)
        m_source->ReleaseFont();
}

void CTextMesh::SelectFont()
{
    // Without a device context (or without a font) no outline can be read, but a text of spaces
    // still lays out.
    if (m_source)
        m_source->SelectFont(m_face.c_str(), kFontHeight, m_bold ? kWeightBold : kWeightNormal, m_italic);
}

bool CTextMesh::BuildGlyphs()
{
    m_glyphs.clear();
    GlyphExtruder extruder = m_extruder ? *m_extruder : GlyphExtruder{};
    m_font = m_fontList->Find(m_face, m_bold, m_italic, extruder);
    if (!m_font)
        m_font = m_fontList->Add(std::make_unique<CTextFont>(m_face, m_bold, m_italic, extruder));

    const std::size_t length = m_text.size() < kMaxCharacters ? m_text.size() : kMaxCharacters;
    for (std::size_t i = 0; i < length; ++i) {
        // Codes from 128 up are characters too: the slot index is the unsigned byte.
        const auto code = static_cast<unsigned char>(m_text[i]);
        CGlyph* glyph = m_font->GetGlyph(code);
        if (!glyph) {
            if (code == kSpace)
                glyph = m_font->SetGlyph(code, CGlyph::MakeSpace());
            else
                glyph = ReadOutline(code);
        }
        if (!glyph)
            return false;
        m_glyphs.push_back(glyph);
    }
    return true;
}

CGlyph* CTextMesh::ReadOutline(unsigned char code)
{
    if (!m_source)
        return nullptr;
    GlyphOutline outline;
    if (!m_source->GetOutline(code, outline))
        return nullptr;
    const float thickness = m_extruder ? m_extruder->thickness : 0.0f;
    std::unique_ptr<CGlyph> glyph = CGlyph::FromOutline(outline, float(kFontHeight), thickness);
    if (!glyph)
        return nullptr;
    return m_font->SetGlyph(code, std::move(glyph));
}

void CTextMesh::Tessellate()
{
    std::unique_ptr<GLUtesselator, TessDeleter> tess(gluNewTess());
    if (!tess)
        return;
    TessState state{&m_caps, {}, 0, 0, 0};
    gluTessCallback(tess.get(), GLU_TESS_BEGIN_DATA, reinterpret_cast<_GLUfuncptr>(tess_begin));
    gluTessCallback(tess.get(), GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(tess_vertex));
    gluTessCallback(tess.get(), GLU_TESS_END_DATA, reinterpret_cast<_GLUfuncptr>(tess_end));
    gluTessCallback(tess.get(), GLU_TESS_ERROR, reinterpret_cast<_GLUfuncptr>(tess_error));
    gluTessCallback(tess.get(), GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(tess_combine));
    // A fixed normal keeps every cap triangle counter-clockwise seen from +z, whatever the
    // direction of the font's outer contours.
    gluTessNormal(tess.get(), 0.0, 0.0, 1.0);

    for (const CGlyph* glyph : m_glyphs) {
        if (glyph->contourCount > 0) {
            gluTessBeginPolygon(tess.get(), &state);
            for (int c = 0; c < glyph->contourCount; ++c) {
                gluTessBeginContour(tess.get());
                // The contour's points without the closing repetition of its start.
                const int begin = glyph->contourEnds[std::size_t(c)];
                const int end = glyph->contourEnds[std::size_t(c) + 1] - 1;
                for (int k = begin; k < end; ++k) {
                    const Point& p = glyph->points[std::size_t(k)];
                    state.vertices.push_back({GLdouble(p.x + m_pen), GLdouble(p.y), GLdouble(p.z)});
                    gluTessVertex(tess.get(), state.vertices.back().data(), state.vertices.back().data());
                }
                gluTessEndContour(tess.get());
            }
            gluTessEndPolygon(tess.get());
            state.vertices.clear();
            AddGlyph(*glyph);
        }
        m_bounds.AddMoved(glyph->bounds, m_pen);
        m_pen += glyph->bounds.Width() + kLetterSpacing;
    }
}

void CTextMesh::AddGlyph(const CGlyph& glyph)
{
    // A flat glyph has no side walls, and its points would be referenced by none.
    if (glyph.sideTriangles.empty())
        return;
    const int offset = m_sides.PointCount();
    for (int index : glyph.sideTriangles)
        m_sides.indices.push_back(index + offset);
    m_sides.normals.insert(m_sides.normals.end(), glyph.sideNormals.begin(), glyph.sideNormals.end());
    for (const Point& p : glyph.points)
        m_sides.points.emplace_back(p.x + m_pen, p.y, p.z);
}
