#include "core/SceneObject.h"

#include <cstring>

#include "core/Drawable.h"
#include "core/geoms/Geom.h"
#include "core/RenderNode.h"

CSceneObject::CSceneObject() = default;

CSceneObject::~CSceneObject()
{
    // The node goes first: it may point at the geometry.
    DropDrawable();
    m_geometry.reset();
}

std::unique_ptr<CGeom> CSceneObject::SetGeometry(std::unique_ptr<CGeom> geometry)
{
    std::unique_ptr<CGeom> old = std::move(m_geometry);
    m_geometry = std::move(geometry);
    return old;
}

CGeom* CSceneObject::FindGeometry(const char* name) const
{
    if (!m_geometry || !name)
        return nullptr;
    return std::strcmp(m_geometry->GetName(), name) == 0 ? m_geometry.get() : nullptr;
}

std::unique_ptr<CGeom> CSceneObject::DetachGeometry()
{
    DropDrawable();
    return std::move(m_geometry);
}

void CSceneObject::SetDrawable(std::unique_ptr<CRenderNode> node)
{
    DropDrawable();
    m_drawable = std::move(node);
}

void CSceneObject::DeleteDrawable()
{
    DropDrawable();
}

void CSceneObject::DropDrawable()
{
    // Solids whose geometry refers to ours draw with our drawable: they must let go of it first.
    if (m_drawable && m_geometry)
        m_geometry->InvalidateRenderNodes();
    m_drawable.reset();
}

int CSceneObject::GetTriangleCount() const
{
    if (!m_drawable || !m_drawable->GetAttached())
        return 0;
    return m_drawable->GetAttached()->GetTriangleCount();
}
