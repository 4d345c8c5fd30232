#include "core/volumes/VolRef.h"

CVolRef::CVolRef(const char* name, const char* referencedName)
{
    m_kind = KIND_VOL_REF;
    SetName(name);
    SetReferencedName(referencedName);
}

CVolRef::~CVolRef() = default;

std::string CVolRef::GetAttribute(const std::string&)
{
    return std::string();
}

void CVolRef::BuildKitShape(CSolid*)
{
    m_kitSurface.reset();
}
