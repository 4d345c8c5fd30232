#include "platform/win32/HeadlessBackend.h"

bool CHeadlessBackend::Wait(std::optional<std::uint64_t> until)
{
    // Nothing arrives from outside: waiting means the time passes at once.
    if (!until)
        return false;
    if (*until > m_clock)
        m_clock = *until;
    return true;
}
