#include "core/volumes/VolRay.h"

CVolRay::CVolRay(const char* name)
{
    m_kind = KIND_VOL_RAY;
    SetName(name);
}

CVolRay::~CVolRay() = default;
