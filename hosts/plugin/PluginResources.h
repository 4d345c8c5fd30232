#pragma once

#include "platform/win32/Win32Types.h"

// Registers the plug-in module's resources (the view's context menu, menu 202) with the window
// layer and answers the module handle the players load their menu from.
HINSTANCE plugin_register_module();
