/*
 * Stores explode settings but reports no attributes: every name returns an empty string.
 */
#include "core/forces/ExplodeForce.h"

CExplodeForce::CExplodeForce(CScene* scene) : CForce(scene)
{
    m_kind = KIND_EXPLODE_FORCE;
}

CExplodeForce::~CExplodeForce() = default;

std::string CExplodeForce::GetAttribute(const std::string&)
{
    return std::string();
}
