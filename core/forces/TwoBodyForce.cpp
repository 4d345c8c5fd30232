/*
 * Base of forces joining two solids; reports both points and the target's name.
 */
#include "core/forces/TwoBodyForce.h"

#include "core/solids/Solid.h"

CTwoBodyForce::CTwoBodyForce(CScene* scene) : CForce(scene)
{
    m_kind = KIND_TWO_BODY_FORCE;
}

CTwoBodyForce::~CTwoBodyForce() = default;

std::string CTwoBodyForce::GetAttribute(const std::string& name)
{
    if (name == "point")
        return m_point.ToString();
    if (name == "targetPoint")
        return m_targetPoint.ToString();
    // Empty once the target has gone, since the reference then reads null.
    if (name == "target")
        return m_target ? m_target->GetName() : "";
    return CForce::GetAttribute(name);
}
