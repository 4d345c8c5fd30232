/*
 * Base of forces bound to one solid; it only sets the kind.
 */
#include "core/forces/SolidForce.h"

CSolidForce::CSolidForce(CScene* scene) : CForce(scene)
{
    m_kind = KIND_SOLID_FORCE;
}

CSolidForce::~CSolidForce() = default;
