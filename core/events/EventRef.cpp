#include "core/events/EventRef.h"

CEventRef::CEventRef() = default;

CEventRef::~CEventRef() = default;

const char* CEventRef::GetHandler() const
{
    return "";
}
