#pragma once

#include "platform/win32/Win32Types.h"

// The plug-in module's compiled-in resources: menu 202, the view's context menu.
constexpr unsigned IDR_CONTEXT_MENU = 202;
constexpr unsigned ID_WIREFRAME = 32768;
constexpr unsigned ID_SOLID = 32769;
constexpr unsigned ID_ANIMATE = 32770;
constexpr unsigned ID_EXAMINE = 32771;
constexpr unsigned ID_ABOUT = 32772;

// Registers the module's resources with the window layer and answers its handle (the module
// handle the players load their menu from).
HINSTANCE plugin_register_module();
