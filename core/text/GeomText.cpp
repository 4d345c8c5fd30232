/*
 * Keeps a text's settings and builds its mesh only on request. A setter that changes a value marks
 * the text for rebuilding. Rebuild then makes a new mesh, charges its work to the owner's scene,
 * and sets the bounds from the mesh's em-sized bounds scaled by the size.
 */
#include "core/text/GeomText.h"

#include <cmath>
#include <utility>

#include "core/Scene.h"
#include "core/solids/Solid.h"
#include "math/NumberText.h"

CGeomText::CGeomText(const char* name)
{
    m_kind = KIND_GEOM_TEXT;
    SetName(name);
}

CGeomText::~CGeomText() = default;

std::string CGeomText::GetAttribute(const std::string& name)
{
    if (name == "text")
        return m_text;
    if (name == "font")
        return m_font;
    if (name == "bold")
        return m_bold ? "1" : "0";
    if (name == "italic")
        return m_italic ? "1" : "0";
    if (name == "size")
        return text_format_f(m_size);
    if (name == "thickness")
        return text_format_f(m_thickness);
    return CGeomPrimitive::GetAttribute(name);
}

void CGeomText::SetText(const char* text)
{
    if (!text || !*text || m_text == text)
        return;
    m_text = text;
    m_rebuild = 1;
}

void CGeomText::SetFont(const char* face)
{
    if (!face || !*face || m_font == face)
        return;
    m_font = face;
    m_rebuild = 1;
}

void CGeomText::SetBold(bool bold)
{
    if (IsBold() != bold) {
        m_bold = bold ? 1 : 0;
        m_rebuild = 1;
    }
}

void CGeomText::SetItalic(bool italic)
{
    if (IsItalic() != italic) {
        m_italic = italic ? 1 : 0;
        m_rebuild = 1;
    }
}

void CGeomText::SetSize(float size)
{
    if (m_size != size) {
        m_size = size;
        m_rebuild = 1;
    }
}

void CGeomText::SetThickness(float thickness)
{
    if (m_thickness != thickness) {
        m_thickness = thickness;
        m_rebuild = 1;
    }
}

int CGeomText::Rebuild()
{
    if (!m_rebuild)
        return 0;
    // The old mesh goes before the extruder it points at is replaced, and its charge is given back
    // before the new one is taken.
    m_mesh.reset();
    m_charge.Release();
    m_extruder = std::make_unique<GlyphExtruder>();
    m_extruder->thickness = m_thickness;
    m_mesh = std::make_unique<CTextMesh>(m_font, m_text, IsBold(), IsItalic(), m_hdc, m_fontList, m_extruder.get());
    const auto* solid = dynamic_cast<const CSolid*>(GetOwner());
    CScene* scene = solid ? solid->GetScene() : nullptr;
    // Without an owning solid in a scene, any amount of work is accepted. Otherwise the work is
    // accepted only when the charge granted equals all of the work asked for, and a refusal leaves
    // the mesh empty.
    m_mesh->Build([&](std::int64_t work) {
        if (!scene)
            return true;
        m_charge = scene->GetLimits().ChargeWork(work, "the text \"" + std::string(GetName() ? GetName() : "") + "\"");
        return m_charge.Work() == work;
    });
    UpdateBounds();
    m_rebuild = 0;
    return 1;
}

void CGeomText::UpdateBounds()
{
    const GlyphBounds& b = m_mesh->GetBounds();
    // An empty mesh, as after a refused charge, leaves default bounds.
    if (!b.valid) {
        m_boundingBox = BoundingBox();
        m_boundingSphere = BoundingSphere();
        return;
    }
    // The size scales x and y only; z keeps the glyphs' own depth. A negative size mirrors the
    // text, so the ends swap: glyph x from 0 to 2 at size -1 gives -2 to 0, with a half-width of
    // 1.
    float minX = b.minX * m_size, maxX = b.maxX * m_size;
    float minY = b.minY * m_size, maxY = b.maxY * m_size;
    if (m_size < 0) {
        std::swap(minX, maxX);
        std::swap(minY, maxY);
    }
    // Centred on the origin, as the drawable places the mesh.
    const float hx = (maxX - minX) / 2, hy = (maxY - minY) / 2, hz = (b.maxZ - b.minZ) / 2;
    m_boundingBox.Set(Point(-hx, -hy, -hz), Point(hx, hy, hz));
    m_boundingSphere = BoundingSphere();
    m_boundingSphere.SetRadius(std::sqrt(hx * hx + hy * hy + hz * hz));
}

void CGeomText::GetRandomSurfacePoint(Point& point, Point& normal)
{
    BoxSurfacePoint(m_boundingBox.SizeX() / 2, m_boundingBox.SizeY() / 2, m_boundingBox.SizeZ() / 2, false, point,
                    normal);
}
