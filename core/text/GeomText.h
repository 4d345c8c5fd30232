#pragma once

#include <memory>
#include <string>

#include "core/geoms/GeomPrimitive.h"
#include "core/text/GlyphExtruder.h"
#include "core/text/TextMesh.h"
#include "math/WorkBudget.h"

class CFontList;
class CGlyphOutlineSource;

// A line of text as flat or extruded 3-D letters, centred on the origin. The mesh is made by
// Rebuild from the text and font settings, with glyphs shared through the scene document's font
// list and outlines read through its device context.
class CGeomText : public CGeomPrimitive {
public:
    explicit CGeomText(const char* name);
    ~CGeomText() override;

    std::string GetAttribute(const std::string& name) override;
    BoundingSphere GetBoundingSphere() override { return m_boundingSphere; }
    BoundingBox GetBoundingBox() override { return m_boundingBox; }
    // A point on the faces of the bounding box, chosen as for a block, with the face's normal.
    void GetRandomSurfacePoint(Point& point, Point& normal) override;

    // Neither is owned; both must outlive the next Rebuild.
    void SetFontList(CFontList* fontList) { m_fontList = fontList; }
    CFontList* GetFontList() const { return m_fontList; }
    void SetDeviceContext(CGlyphOutlineSource* source) { m_hdc = source; }
    CGlyphOutlineSource* GetDeviceContext() const { return m_hdc; }

    // A null or empty text is ignored.
    void SetText(const char* text);
    void SetFont(const char* face);
    void SetBold(bool bold);
    void SetItalic(bool italic);
    void SetSize(float size);
    void SetThickness(float thickness);
    const std::string& GetText() const { return m_text; }
    const std::string& GetFont() const { return m_font; }
    bool IsBold() const { return m_bold != 0; }
    bool IsItalic() const { return m_italic != 0; }
    float GetSize() const { return m_size; }
    float GetThickness() const { return m_thickness; }
    bool NeedsRebuild() const { return m_rebuild != 0; }

    // After a change: a new mesh and new bounds; 1 when rebuilt, 0 when there was nothing to do.
    // What the mesh makes is charged to the owner's scene first (CTextMesh::GetWork); a text the
    // scene cannot afford has an empty mesh, and the scene keeps the refusal.
    int Rebuild();
    // Null before the first Rebuild.
    const CTextMesh* GetTextMesh() const { return m_mesh.get(); }

private:
    void UpdateBounds();

    CFontList* m_fontList = nullptr; // the scene document's, not owned
    std::unique_ptr<CTextMesh> m_mesh;
    // What the mesh was charged to the owner's scene (CSceneLimits), given back with the mesh.
    CWorkCharge m_charge;
    std::unique_ptr<GlyphExtruder> m_extruder;
    CGlyphOutlineSource* m_hdc = nullptr; // not owned
    float m_thickness = 0.2f;
    float m_size = 1.0f;
    BoundingSphere m_boundingSphere;
    BoundingBox m_boundingBox;
    std::string m_text;
    std::string m_font = "Arial";
    unsigned char m_italic = 0;
    unsigned char m_bold = 0;
    unsigned char m_rebuild = 0;
};
