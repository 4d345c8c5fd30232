#pragma once

#include <map>

#include "platform/win32/Win32Types.h"

// Keyboard and pointer state of the user-interface thread.
struct CInputState {
    HWND focus = nullptr;
    HWND capture = nullptr;
    HWND pointerWindow = nullptr; // the window the pointer was last over
    POINT pointer{};              // last pointer position, screen coordinates
    BYTE keys[256]{};             // bit 7: down; bit 0: toggled (Caps Lock, Num Lock, Scroll Lock)
    HCURSOR cursor = nullptr;
    std::map<UINT, HCURSOR> systemCursors; // resource id -> handle, made on first LoadCursor
};
