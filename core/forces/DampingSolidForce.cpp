#include "core/forces/DampingSolidForce.h"

#include "core/solids/Solid.h"
#include "platform/physics/PhysicsKit.h"

CDampingSolidForce::CDampingSolidForce(CScene* scene) : CSolidForce(scene)
{
    m_kind = KIND_DAMPING_SOLID_FORCE;
}

CDampingSolidForce::~CDampingSolidForce() = default;

std::string CDampingSolidForce::GetAttribute(const std::string& name)
{
    if (name == "angular" || name == "linear")
        return DampingAttribute(name);
    return CSolidForce::GetAttribute(name);
}

void CDampingSolidForce::Apply()
{
    if (!m_solid || m_solid->IsFixed() || !m_solid->GetBody())
        return;
    CPhysBody* body = m_solid->GetBody();
    body->SetLinearDamping(GetLinearKitValue());
    double v = GetAngularKitValue();
    for (int axis = 0; axis < 3; ++axis)
        body->SetAngularDamping(axis, v);
}
