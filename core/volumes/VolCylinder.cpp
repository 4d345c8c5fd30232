#include "core/volumes/VolCylinder.h"

#include "core/Scene.h"
#include "core/solids/Solid.h"
#include "math/NumberText.h"
#include "platform/physics/PhysicsKit.h"

CVolCylinder::CVolCylinder(const char* name)
{
    m_kind = KIND_VOL_CYLINDER;
    SetName(name);
}

CVolCylinder::~CVolCylinder() = default;

std::string CVolCylinder::GetAttribute(const std::string& name)
{
    if (name == "length")
        return text_format_f(m_length);
    if (name == "radius")
        return text_format_f(m_radius);
    return CVol::GetAttribute(name);
}

void CVolCylinder::BuildKitShape(CSolid* owner)
{
    CScene* scene = owner ? owner->GetScene() : nullptr;
    m_kitSurface = scene ? scene->GetSurfaceCache().Cylinder(m_radius, m_length)
                         : CPhysSurface::Cylinder(m_radius, m_length);
}
