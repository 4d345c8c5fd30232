#pragma once

// Compiled-in resources. A module (the plug-in, the control, a test) registers its menus and
// strings once under its name and receives the module handle through which LoadMenu and
// LoadString find them. Menus are written the way resource scripts lay them out: one flat list
// in which an MF_POPUP item opens a level holding the items that follow, and MF_END marks the
// last item of each level.

#include <span>
#include <string>

#include "platform/win32/Win32Types.h"

struct MenuResourceItem {
    UINT option; // MF_POPUP, MF_SEPARATOR, MF_CHECKED, MF_GRAYED, MF_END
    UINT id;     // the command (not used by popups)
    const char* text;
};

struct MenuResource {
    UINT id;
    std::span<const MenuResourceItem> items;
};

struct StringResource {
    UINT id;
    const char* text;
};

// Registers (or, for a name already known, replaces) the module's resources; the texts are
// copied. The handle stays valid for the life of the process.
HINSTANCE win32_register_module(const std::string& name, std::span<const MenuResource> menus,
                                std::span<const StringResource> strings = {});

// The handle of a registered module, null when none has that name.
HMODULE GetModuleHandle(LPCSTR name);
// Copies string resource `id` into the buffer (cut to fit, always terminated); the length copied,
// 0 when there is no such string.
int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int bufferMax);
