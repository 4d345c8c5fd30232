#pragma once

// Turns pointer and key input, synthetic or from a display, into the window messages and state
// changes the window system makes of it. The messages are posted; they are dispatched by the
// message loop.

#include "platform/win32/Win32Types.h"

enum class PointerButton { Left, Right, Middle };

// `screen` is the pointer position in screen coordinates. A display names the window it reports
// the event for (`hint`, with the position in that window's client coordinates); without one the
// window under the point is taken. The capture window, when there is one, gets every event.
void input_pointer_move(POINT screen, HWND hint, POINT hintClient);
void input_pointer_button(POINT screen, HWND hint, POINT hintClient, PointerButton button, bool down);
// The wheel goes to the focus window, else to the window under the point; its message carries
// the screen position.
void input_pointer_wheel(POINT screen, HWND hint, int delta);
// A key went down (again, when it auto-repeats) or up. The message goes to the focus window.
void input_key(UINT virtualKey, bool down);
