#include "core/forces/DampingForce.h"

#include "core/Scene.h"
#include "core/solids/Solid.h"
#include "platform/physics/PhysicsKit.h"

CDampingForce::CDampingForce(CScene* scene) : CForce(scene)
{
    m_kind = KIND_DAMPING_FORCE;
}

CDampingForce::~CDampingForce() = default;

std::string CDampingForce::GetAttribute(const std::string& name)
{
    if (name == "angular" || name == "linear")
        return DampingAttribute(name);
    return CForce::GetAttribute(name);
}

void CDampingForce::Apply()
{
    if (!m_scene)
        return;
    for (int i = 0; i < m_scene->GetSolidCount(); ++i) {
        CSolid* solid = m_scene->GetSolid(i);
        if (!solid || solid->IsFixed() || !solid->GetBody())
            continue;
        CPhysBody* body = solid->GetBody();
        if (body->GetLinearDamping() == 0.0)
            body->SetLinearDamping(GetLinearKitValue());
        if (body->GetAngularDamping(0) == 0.0 && body->GetAngularDamping(1) == 0.0 && body->GetAngularDamping(2) == 0.0) {
            double v = GetAngularKitValue();
            for (int axis = 0; axis < 3; ++axis)
                body->SetAngularDamping(axis, v);
        }
    }
}
