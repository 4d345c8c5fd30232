#pragma once

// What the OpenGL layer and the X11 tests need of the X11 backend. Every call answers null or 0
// when the X11 backend does not run.

#include "platform/win32/Win32Types.h"

// The Display* of the backend's connection.
void* x11_display();
// Whether the server has closed the backend's connection (xkill, a server that went away): from
// then on nothing may be asked of the display, through OpenGL neither.
bool x11_connection_lost();
// The X window that shows a window.
unsigned long x11_window(HWND window);
// The id of the screen's default visual, which every window of the backend uses.
unsigned long x11_default_visual_id();
// The X window of the popup menu that is open; 0 when none is.
unsigned long x11_popup_window();
