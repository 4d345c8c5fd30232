#pragma once

#include <span>

#include "platform/win32/Resource.h"

// The context menu of the view: menu resource 202 with its five commands. Each host registers it
// among its module's resources.
constexpr unsigned VIEW_MENU_ID = 202;
constexpr unsigned CMD_WIREFRAME = 32768;
constexpr unsigned CMD_SOLID = 32769;
constexpr unsigned CMD_ANIMATE = 32770;
constexpr unsigned CMD_EXAMINE = 32771;
constexpr unsigned CMD_ABOUT = 32772;

std::span<const MenuResource> view_menu_resources();
