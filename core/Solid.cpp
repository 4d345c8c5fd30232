#include "core/Solid.h"

CSolid::CSolid(const char* name, CScene* scene) : m_scene(scene)
{
    m_kind = KIND_SOLID;
    SetName(name);
}

CSolid::~CSolid() = default;

void CSolid::GetTransform(Matrix4&)
{
    // Without a physics body there is no transform to write.
}
