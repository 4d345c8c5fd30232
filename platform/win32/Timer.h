#pragma once

// Window timers and the millisecond clock.

#include "platform/win32/Win32Constants.h"

// Starts a repeating timer. Its ticks arrive as WM_TIMER (wParam: the id) for the window, or go
// to the callback when one is given. The same window and id again replaces the timer. Periods
// are brought into 10 .. 0x7fffffff ms. Without a window, id 0 asks for a new id, which is
// answered. 0 for an invalid window.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT periodMs, TIMERPROC callback);
// Stops the timer; a tick that was waiting goes with it.
BOOL KillTimer(HWND window, UINT_PTR id);
// Milliseconds since the window layer started: virtual time headless, real time on a display.
DWORD timeGetTime();
DWORD GetTickCount();
