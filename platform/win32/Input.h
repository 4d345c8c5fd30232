#pragma once

// Keyboard focus, mouse capture and the keyboard state with its character translation.

#include "platform/win32/Win32Constants.h"

// Gives the focus: WM_KILLFOCUS to the window that loses it, WM_SETFOCUS to the one that gets it.
// Answers the window that had it; null (and no change) for an invalid window. Null takes the
// focus away from every window.
HWND SetFocus(HWND window);
HWND GetFocus();
// Sends every mouse message to the window, wherever the pointer is; positions outside it arrive
// packed as unsigned 16-bit words. The window that loses the capture gets WM_CAPTURECHANGED.
HWND SetCapture(HWND window);
BOOL ReleaseCapture();
HWND GetCapture();

// Bit 15: the key is down; bit 0: the key is toggled (Caps Lock and the other locks).
SHORT GetKeyState(int virtualKey);
SHORT GetAsyncKeyState(int virtualKey);
// The 256-byte keyboard state (bit 7 down, bit 0 toggled).
BOOL GetKeyboardState(BYTE* keyState);
BOOL SetKeyboardState(const BYTE* keyState);
// Translates a key with a keyboard state through the US layout: 1 and the character in the
// low byte of *character, or 0 when the key makes none.
int ToAscii(UINT virtualKey, UINT scanCode, const BYTE* keyState, WORD* character, UINT flags);
UINT MapVirtualKey(UINT code, UINT mapType);
BOOL GetCursorPos(POINT* point);
