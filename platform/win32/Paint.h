#pragma once

// Painting. The update region of a window is kept as its bounding rectangle.

#include "platform/win32/Win32Constants.h"

// Adds the rectangle (the whole client area for null) to the update region; a null window
// invalidates every top-level window.
BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
// Removes the rectangle (everything for null) from the update region; a rectangle that does not
// cover the whole region leaves it.
BOOL ValidateRect(HWND window, const RECT* rect);
BOOL GetUpdateRect(HWND window, RECT* rect, BOOL erase);
// Sends WM_PAINT at once when the shown window has an update region.
BOOL UpdateWindow(HWND window);
// Validates the window, sends WM_ERASEBKGND when erasing was asked for, and gives a device
// context for the paint.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);

// Sends WM_PAINT; a handler that did not begin a paint has the window validated for it, so that
// a message loop cannot spin on the same paint.
LRESULT win32_send_paint(HWND window);
