#include "core/Deformer.h"

#include "core/Solid.h"

CDeformer::CDeformer(CScene* scene) : m_scene(scene)
{
    m_kind = KIND_DEFORMER;
}

CDeformer::~CDeformer()
{
    if (m_owner)
        m_owner->RemoveDeformer(this).release();
}
