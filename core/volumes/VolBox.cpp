#include "core/volumes/VolBox.h"

#include "core/Scene.h"
#include "core/solids/Solid.h"
#include "math/NumberText.h"
#include "platform/physics/PhysicsKit.h"

CVolBox::CVolBox(const char* name)
{
    m_kind = KIND_VOL_BOX;
    SetName(name);
}

CVolBox::~CVolBox() = default;

std::string CVolBox::GetAttribute(const std::string& name)
{
    if (name == "lengthX")
        return text_format_f(m_lengthX);
    if (name == "lengthY")
        return text_format_f(m_lengthY);
    if (name == "lengthZ")
        return text_format_f(m_lengthZ);
    return CVol::GetAttribute(name);
}

void CVolBox::BuildKitShape(CSolid* owner)
{
    if (m_lengthX < 0.01f && m_lengthY < 0.01f && m_lengthZ < 0.01f)
        return;
    const PhysVec3 half{m_lengthX * 0.5, m_lengthY * 0.5, m_lengthZ * 0.5};
    CScene* scene = owner ? owner->GetScene() : nullptr;
    m_kitSurface = scene ? scene->GetSurfaceCache().Box(half) : CPhysSurface::Box(half);
}
