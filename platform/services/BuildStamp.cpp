#include "platform/services/BuildStamp.h"

const char* services_build_stamp()
{
    return VT_BUILD_STAMP;
}
