/*
 * Defines the reference geometry: it takes its bounds from its target, keeps chains of references
 * free of loops, and stays registered as a child of its target so that deletions and rebuilds
 * reach it.
 */
#include "core/geoms/GeomRef.h"

CGeomRef::CGeomRef(const char* name, const char* referencedName)
{
    m_kind = KIND_REFERENCE;
    SetName(name);
    SetReferencedName(referencedName);
}

CGeomRef::~CGeomRef()
{
    // Unregisters so that the target keeps no pointer to this deleted reference.
    if (m_target)
        m_target->RemoveChild(this);
}

BoundingSphere CGeomRef::GetBoundingSphere()
{
    return m_target ? m_target->GetBoundingSphere() : BoundingSphere();
}

BoundingBox CGeomRef::GetBoundingBox()
{
    return m_target ? m_target->GetBoundingBox() : BoundingBox();
}

void CGeomRef::SetTarget(CGeom* target)
{
    if (m_target)
        m_target->RemoveChild(this);
    m_target = nullptr;
    // References form chains that end at a real geometry; a loop would make every walk along
    // the chain (bounds, drawables, rebuilds) endless.
    for (CGeom* g = target; g; g = g->IsKind(KIND_REFERENCE) ? static_cast<CGeomRef*>(g)->m_target : nullptr) {
        // With A targeting B, B.SetTarget(A) walks A, then reaches B itself, and returns with no
        // target.
        if (g == this)
            return;
    }
    m_target = target;
    if (m_target)
        m_target->AddChild(this);
}

CGeom* CGeomRef::GetFinalTarget() const
{
    CGeom* g = m_target;
    while (g && g->IsKind(KIND_REFERENCE))
        g = static_cast<const CGeomRef*>(g)->m_target;
    return g;
}

void CGeomRef::OnParentDeleted(CGeom* parent)
{
    if (parent == m_target)
        m_target = nullptr;
}
