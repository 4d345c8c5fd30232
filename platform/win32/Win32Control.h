#pragma once

// Starting the window layer and running its message loop. The layer starts by itself on first
// use: with the X11 backend when a display is set and VANTRI_HEADLESS is not set (or "0"), else
// headless. Programs that need one or the other, and tests, start it explicitly.

#include "platform/win32/Win32Types.h"

enum class Win32Backend { Headless, X11 };

// The backend that runs (starting the default one when nothing runs yet).
Win32Backend win32_backend();
// Drops every window, timer, menu, device context and GDI object without sending any message,
// then starts the backend. X11 falls back to headless when no display can be opened. Returns
// the backend that runs. Registered modules and their resources are kept.
Win32Backend win32_start(Win32Backend backend);
// The same with the backend chosen from the environment.
Win32Backend win32_start_default();
// Drops everything and closes the backend (a later call starts the default one again).
void win32_shutdown();

enum class Win32LoopEnd {
    Quit,   // WM_QUIT was taken; exitCode holds its code
    TimeUp, // the time given has passed
    Idle    // headless only: nothing is queued and no timer runs, so nothing can ever happen
};

struct Win32LoopResult {
    Win32LoopEnd end;
    int exitCode;
};

// Gets, translates and dispatches messages until WM_QUIT. Headless, the virtual clock jumps to
// each next timer expiry.
Win32LoopResult win32_run_message_loop();
// The same, ending also once the clock has advanced by `milliseconds` (virtual time headless,
// real time under X11).
Win32LoopResult win32_run_message_loop_for(DWORD milliseconds);
// Ends every message loop at its next turn, a modal one (a popup menu) included: from now on the
// next message of each loop is WM_QUIT with this code, before anything posted, any paint or
// timer, until the window layer starts again. Safe in a signal handler, and a loop that waits
// wakes at once.
void win32_quit_async(int exitCode);
