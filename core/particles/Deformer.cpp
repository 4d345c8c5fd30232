/*
 * Defines the deformer base's construction, its detaching destructor and its state attribute.
 */
#include "core/particles/Deformer.h"

#include "core/solids/Solid.h"

CDeformer::CDeformer(CScene* scene) : m_scene(scene)
{
    m_kind = KIND_DEFORMER;
}

CDeformer::~CDeformer()
{
    if (m_ownerSolid)
        m_ownerSolid->RemoveDeformer(this).release();
}

std::string CDeformer::GetAttribute(const std::string& name)
{
    if (name == "state")
        return m_deformerState == 1 ? "1" : "0";
    return CSceneElement::GetAttribute(name);
}
