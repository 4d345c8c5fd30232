#pragma once

// The control module's compiled-in resources: menu 202 (the view's context menu, here with the
// renderer popup), the string table (the project name and the commands' prompts) and the About
// dialog 105.

#include <span>

#include "platform/win32/Dialog.h"
#include "platform/win32/Resource.h"

constexpr UINT IDS_PROJNAME = 100;
constexpr UINT IDD_ABOUTDLG = 105;
constexpr UINT ID_RENDERER_DIRECT3D = 32773;
constexpr UINT ID_RENDERER_OPENGL = 32774;

std::span<const MenuResource> control_menu_resources();
std::span<const StringResource> control_string_resources();
const DialogResource& control_about_dialog();
