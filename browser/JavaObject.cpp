/*
 * Base objects have no Java methods, so Invoke refuses every call.
 */
#include "browser/JavaObject.h"

bool CJavaObject::Invoke(CJavaRuntime&, const std::string&, const JRISlot*, int, JRISlot&)
{
    return false;
}
