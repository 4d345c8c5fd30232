#pragma once

#include <memory>

#include "platform/win32/Win32Types.h"

class CView;

// The view the plug-in player creates on its window, given the module handle and with its
// context menu loaded; null when none could be made.
std::unique_ptr<CView> plugin_create_view(HINSTANCE moduleInstance);
