/*
 * Base force: keeps its scene pointer, and its default Apply does nothing.
 */
#include "core/forces/Force.h"

CForce::CForce(CScene* scene) : m_scene(scene)
{
    m_kind = KIND_FORCE;
}

CForce::~CForce() = default;

void CForce::Apply() {}
