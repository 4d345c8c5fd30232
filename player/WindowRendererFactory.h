#pragma once

#include <memory>

#include "platform/win32/Win32Types.h"

class CRenderer;

// Makes the OpenGL renderer on a window and initialises its context there. The renderer exists even
// when no context could be made; it then draws nothing.
std::unique_ptr<CRenderer> create_window_renderer(HWND window, const RECT& rect);
