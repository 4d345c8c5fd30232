// Readers of the geometry elements and of their environment maps.

#include <memory>

#include "core/geoms/Appearance.h"
#include "core/ElementKind.h"
#include "core/geoms/EnvMap.h"
#include "core/geoms/GeomAxial.h"
#include "core/geoms/GeomBlock.h"
#include "core/geoms/GeomCube.h"
#include "core/geoms/GeomPlan.h"
#include "core/geoms/GeomSphere.h"
#include "core/text/GeomText.h"
#include "core/geoms/GeomURL.h"
#include "core/solids/Solid.h"
#include "player/XmlSceneDocument.h"

namespace {

template <class G>
G* as_geometry(CGeom* geometry, int kind)
{
    // This is the same test as the dynamics readers' as_kind, with the base fixed to CGeom. A null
    // geometry or a kind mismatch gives nullptr.
    return geometry && geometry->GetKind() == kind ? static_cast<G*>(geometry) : nullptr;
}

// Colour and material share one temporary appearance with its defaults, and each accepted value
// copies both halves: a pass that accepts only one of them resets the other to its default.
void read_color(CXmlSceneDocument& doc, XmlNode node, CGeom* geometry, CAppearance& appearance)
{
    // The colour is read straight into the appearance, and on success the whole appearance is
    // copied to the geometry.
    if (doc.ReadColorAttribute(node, "color", appearance.m_color))
        geometry->SetAppearance(appearance);
}

void read_material(CXmlSceneDocument& doc, XmlNode node, CGeom* geometry, CAppearance& appearance)
{
    if (doc.ReadMaterialAttribute(node, "material", appearance))
        geometry->SetAppearance(appearance);
}

// The result says whether "visible" was present and applied. ReadGeomText uses it to decide
// whether to refresh the owner's drawable.
bool read_visible(CXmlSceneDocument& doc, XmlNode node, CGeom* geometry)
{
    bool visible = true;
    if (!doc.ReadBoolAttribute(node, "visible", visible))
        return false;
    geometry->SetVisible(visible);
    return true;
}

// This gives null when the element is not a geometry or when the geometry's owner is not a solid.
CSolid* owner_solid(CSceneElement* element)
{
    if (auto* geometry = dynamic_cast<CGeom*>(element))
        return dynamic_cast<CSolid*>(geometry->GetOwner());
    return nullptr;
}

} // namespace

void CXmlSceneDocument::RefreshOwnerDrawable(const std::string& parentId)
{
    // The first load builds every drawable anyway; later passes drop the owner's so that the
    // renderer rebuilds it from the changed geometry.
    if (m_updateState == UPDATE_NOTHING_LOADED)
        return;
    // The owner is found from parentId, the id of the element that contains the geometry.
    CSolid* owner = FindOwnerSolid(parentId);
    if (!owner)
        return;
    owner->DeleteDrawable();
    // The owner's current geometry is also told to drop its render nodes, not only the drawable.
    if (CGeom* geometry = owner->GetGeometry())
        geometry->InvalidateRenderNodes();
}

bool CXmlSceneDocument::ReadGeomBlock(XmlNode node, const std::string& parentId)
{
    if (!node)
        return false;
    std::string id = ReadCurrentId(node);
    // Each geometry reader ends by refreshing its owner's drawable, after all of its setters have
    // run, so the rebuild sees the new values.
    auto* block = as_geometry<CGeomBlock>(CreateGeometry(node, id, parentId), KIND_GEOM_BLOCK);
    if (!block)
        return false;
    float v = 0.0f;
    if (ReadFloatAttribute(node, "lengthX", v))
        block->SetLengthX(v);
    if (ReadFloatAttribute(node, "lengthY", v))
        block->SetLengthY(v);
    if (ReadFloatAttribute(node, "lengthZ", v))
        block->SetLengthZ(v);
    CAppearance appearance;
    read_color(*this, node, block, appearance);
    read_material(*this, node, block, appearance);
    read_visible(*this, node, block);
    RefreshOwnerDrawable(parentId);
    return true;
}

// GeomCone and GeomCylinder: the kind says which, the attributes are the same.
bool CXmlSceneDocument::ReadGeomAxial(XmlNode node, const std::string& parentId, int kind)
{
    if (!node)
        return false;
    std::string id = ReadCurrentId(node);
    // The caller chooses the kind. A cone read with the cylinder kind, or the other way round,
    // fails here and nothing is applied.
    auto* axial = as_geometry<CGeomAxial>(CreateGeometry(node, id, parentId), kind);
    if (!axial)
        return false;
    float v = 0.0f;
    if (ReadFloatAttribute(node, "length", v))
        axial->SetLength(v);
    if (ReadFloatAttribute(node, "radius", v))
        axial->SetRadius(v);
    CAppearance appearance;
    read_color(*this, node, axial, appearance);
    read_material(*this, node, axial, appearance);
    read_visible(*this, node, axial);
    RefreshOwnerDrawable(parentId);
    return true;
}

bool CXmlSceneDocument::ReadGeomCube(XmlNode node, const std::string& parentId)
{
    if (!node)
        return false;
    std::string id = ReadCurrentId(node);
    auto* cube = as_geometry<CGeomCube>(CreateGeometry(node, id, parentId), KIND_GEOM_CUBE);
    if (!cube)
        return false;
    // Colour is read before the length here, and the material after it, all into the same shared
    // appearance.
    CAppearance appearance;
    read_color(*this, node, cube, appearance);
    float v = 0.0f;
    if (ReadFloatAttribute(node, "length", v))
        cube->SetLength(v);
    read_material(*this, node, cube, appearance);
    read_visible(*this, node, cube);
    RefreshOwnerDrawable(parentId);
    return true;
}

bool CXmlSceneDocument::ReadGeomPlan(XmlNode node, const std::string& parentId)
{
    if (!node)
        return false;
    std::string id = ReadCurrentId(node);
    auto* plan = as_geometry<CGeomPlan>(CreateGeometry(node, id, parentId), KIND_GEOM_PLAN);
    if (!plan)
        return false;
    CAppearance appearance;
    read_color(*this, node, plan, appearance);
    float v = 0.0f;
    if (ReadFloatAttribute(node, "length", v))
        plan->SetLength(v);
    read_material(*this, node, plan, appearance);
    read_visible(*this, node, plan);
    // The width is applied after the visibility, and still before the drawable is refreshed.
    if (ReadFloatAttribute(node, "width", v))
        plan->SetWidth(v);
    RefreshOwnerDrawable(parentId);
    return true;
}

bool CXmlSceneDocument::ReadGeomSphere(XmlNode node, const std::string& parentId)
{
    if (!node)
        return false;
    std::string id = ReadCurrentId(node);
    auto* sphere = as_geometry<CGeomSphere>(CreateGeometry(node, id, parentId), KIND_GEOM_SPHERE);
    if (!sphere)
        return false;
    CAppearance appearance;
    read_color(*this, node, sphere, appearance);
    read_material(*this, node, sphere, appearance);
    float v = 0.0f;
    if (ReadFloatAttribute(node, "radius", v))
        sphere->SetRadius(v);
    read_visible(*this, node, sphere);
    RefreshOwnerDrawable(parentId);
    return true;
}

bool CXmlSceneDocument::ReadGeomText(XmlNode node, const std::string& parentId)
{
    if (!node)
        return false;
    std::string id = ReadCurrentId(node);
    auto* text = as_geometry<CGeomText>(CreateGeometry(node, id, parentId), KIND_GEOM_TEXT);
    if (!text)
        return false;
    CAppearance appearance;
    bool flag = false;
    if (ReadBoolAttribute(node, "bold", flag))
        text->SetBold(flag);
    read_color(*this, node, text, appearance);
    std::string value;
    if (ReadStringAttribute(node, "font", value))
        text->SetFont(value.c_str());
    if (ReadBoolAttribute(node, "italic", flag))
        text->SetItalic(flag);
    read_material(*this, node, text, appearance);
    float v = 0.0f;
    if (ReadFloatAttribute(node, "size", v))
        text->SetSize(v);
    if (ReadFloatAttribute(node, "thickness", v))
        text->SetThickness(v);
    if (ReadStringAttribute(node, "text", value))
        text->SetText(value.c_str());
    // Applying "visible" in this pass already leaves the drawable to be rebuilt.
    bool visibleApplied = read_visible(*this, node, text);
    // The text shape is rebuilt once, after all text attributes are set, so it uses this pass's
    // font, size, thickness and text.
    text->Rebuild();
    if (!visibleApplied)
        RefreshOwnerDrawable(parentId);
    return true;
}

bool CXmlSceneDocument::ReadGeomURL(XmlNode node, const std::string& parentId)
{
    if (!node)
        return false;
    std::string id = ReadCurrentId(node);
    auto* geometry = as_geometry<CGeomURL>(CreateGeometry(node, id, parentId), KIND_GEOM_URL);
    if (!geometry)
        return false;
    Color color;
    // This geometry takes the colour as three components rather than through an appearance, so any
    // alpha read from the attribute is not passed on.
    if (ReadColorAttribute(node, "color", color))
        geometry->SetColor(color.red, color.green, color.blue);
    int group = 0;
    if (ReadIntAttribute(node, "group", group))
        geometry->SetGroup(group);
    std::string text;
    if (ReadStringAttribute(node, "name", text))
        geometry->SetShapeName(text.c_str());
    Point scale;
    if (ReadPointAttribute(node, "scale", scale))
        geometry->SetScale(scale);
    if (ReadStringAttribute(node, "url", text)) {
        geometry->SetUrl(text.c_str());
        // The solid that owns the geometry waits for the model, whichever solid was read last.
        RequestFile(text, geometry, owner_solid(geometry));
    }
    // Here the result of read_visible is ignored, and the owner's drawable is refreshed in every
    // case.
    read_visible(*this, node, geometry);
    RefreshOwnerDrawable(parentId);
    return true;
}

bool CXmlSceneDocument::ReadEnvMap(XmlNode node, const std::string& parentId)
{
    // The parentId is the id of the geometry element that contains the map. An empty id leaves
    // nothing to look up.
    if (!node || !m_dom || parentId.empty())
        return false;
    // The map stands in a geometry element that stands in a solid element; a map placed anywhere
    // else has no solid to belong to.
    XmlNode geometryNode = m_dom->GetParent(node);
    XmlNode solidNode = geometryNode ? m_dom->GetParent(geometryNode) : nullptr;
    if (!solidNode || !m_dom->IsElement(solidNode) || !IsSolidElement(ElementFromName(m_dom->GetName(solidNode))))
        return false;
    // An update of a map's attribute is addressed to the id of its solid.
    std::string solidId = ReadCurrentId(solidNode);
    // The geometry is obtained through the factory from the element found by parentId, with the
    // solid's id as its parent.
    CGeom* geometry = CreateGeometry(FindNodeById(parentId, m_dom->GetDocumentElement()), parentId, solidId);
    if (!geometry)
        return false;
    std::string ownId;
    // The result of reading the map's "id" is not checked. This name is used only when a new map
    // is created below.
    ReadStringAttribute(node, "id", ownId);

    // One map per geometry: an existing map keeps its name and takes the attributes.
    CEnvMap* map = geometry->GetEnvMap();
    if (!map) {
        // The map's name and its owner geometry are set before the map is handed over. The raw
        // pointer is kept for the attribute reads that follow.
        auto created = std::make_unique<CEnvMap>();
        created->SetName(ownId.c_str());
        created->SetOwnerGeometry(geometry);
        map = created.get();
        geometry->SetEnvMap(std::move(created));
    }
    std::string text;
    if (ReadStringAttribute(node, "url", text)) {
        map->SetUrl(text.c_str());
        // The owner passed with the request is null when the geometry's owner is not a solid.
        RequestFile(text, map, dynamic_cast<CSolid*>(geometry->GetOwner()));
    }
    if (ReadStringAttribute(node, "typeMap", text))
        map->SetTypeMap(text.c_str());
    // The transparency is applied only when present, so an update pass without it keeps the map's
    // current value.
    float transparency = 0.0f;
    if (ReadFloatAttribute(node, "transparency", transparency))
        map->SetTransparency(transparency);
    return true;
}
