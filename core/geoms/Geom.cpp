/*
 * Base geometry behaviour: appearance attributes, the owned environment map and a list of unowned
 * child references. On deletion the geometry detaches the drawables of every child's owner,
 * recursively, then tells each child so it can drop its pointer to this parent.
 */
#include "core/geoms/Geom.h"

#include <algorithm>

#include "core/geoms/EnvMap.h"
#include "core/RenderNode.h"
#include "core/SceneObject.h"
#include "math/NumberText.h"

CGeom::CGeom()
{
    m_kind = KIND_GEOM;
}

CGeom::~CGeom()
{
    // References to this geometry draw with our owner's drawable and point at us: both go now.
    InvalidateRenderNodes();
    for (CGeom* child : m_children) {
        if (child)
            child->OnParentDeleted(this);
    }
}

void CGeom::OnParentDeleted(CGeom*) {}

std::string CGeom::GetAttribute(const std::string& name)
{
    if (name == "visible")
        return m_visible ? "1" : "0";
    // Three numbers in the order specular, shininess, opacity.
    if (name == "material")
        return text_format_f3(m_appearance.m_specular, m_appearance.m_shininess, m_appearance.m_opacity);
    if (name == "color")
        return m_appearance.m_color.ToString();
    return CSceneElement::GetAttribute(name);
}

void CGeom::GetRandomSurfacePoint(Point& point, Point& normal)
{
    point.Set(0.0f, 0.0f, 0.0f);
    normal.Set(1.0f, 1.0f, 1.0f);
}

void CGeom::SetColor(float red, float green, float blue)
{
    m_appearance.m_color.red = red;
    m_appearance.m_color.green = green;
    m_appearance.m_color.blue = blue;
}

bool CGeom::HasEnvMap() const
{
    return m_envMap && m_envMap->GetImage();
}

void CGeom::SetEnvMap(std::unique_ptr<CEnvMap> map)
{
    m_envMap = std::move(map);
    // Replacing the map destroys the old one; null clears it.
    if (m_envMap)
        m_envMap->SetOwnerGeometry(this);
}

CGeom* CGeom::GetChild(int i) const
{
    if (i < 0 || i >= int(m_children.size()))
        return nullptr;
    return m_children[std::size_t(i)];
}

void CGeom::AddChild(CGeom* child)
{
    // Null and an already listed child are ignored, so each child appears at most once.
    if (child && std::find(m_children.begin(), m_children.end(), child) == m_children.end())
        m_children.push_back(child);
}

void CGeom::RemoveChild(CGeom* child)
{
    // Removes every copy; an unlisted child changes nothing.
    m_children.erase(std::remove(m_children.begin(), m_children.end(), child), m_children.end());
}

void CGeom::InvalidateRenderNodes()
{
    for (CGeom* child : m_children) {
        if (!child)
            continue;
        // Only the children's owners are detached, not this geometry's own owner; grandchildren
        // follow through the recursion.
        CSceneObject* owner = child->GetOwner();
        if (owner && owner->GetDrawable())
            owner->GetDrawable()->SetAttached(nullptr);
        child->InvalidateRenderNodes();
    }
}
