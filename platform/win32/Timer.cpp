/*
 * Forwards timer calls to the window system's CTimerQueue, stamping new timers with the system's
 * current time; both clock functions read the same source.
 */
#include "platform/win32/Timer.h"

#include "platform/win32/WindowSystem.h"

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT periodMs, TIMERPROC callback)
{
    CWindowSystem& system = CWindowSystem::Get();
    // A null window is accepted for thread timers; an unknown window fails with 0.
    if (window != nullptr && system.Windows().Find(window) == nullptr)
        return 0;
    return system.Timers().Set(window, id, periodMs, callback, system.Now());
}

BOOL KillTimer(HWND window, UINT_PTR id)
{
    return CWindowSystem::Get().Timers().Kill(window, id) ? TRUE : FALSE;
}

DWORD timeGetTime()
{
    return CWindowSystem::Get().Time();
}

DWORD GetTickCount()
{
    return CWindowSystem::Get().Time();
}
