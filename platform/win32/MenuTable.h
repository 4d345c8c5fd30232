#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win32/Win32Types.h"

struct CMenuItem {
    UINT id = 0;
    std::string text;
    UINT type = 0;  // MF_STRING, MF_POPUP or MF_SEPARATOR
    UINT state = 0; // MF_CHECKED, MF_GRAYED, MF_DISABLED
    HMENU submenu = nullptr;
};

struct CMenuState {
    HMENU handle = nullptr;
    HMENU owner = nullptr; // the menu that holds this one as a popup; null for a menu of its own
    std::vector<CMenuItem> items;
};

// Loaded and created menus. A popup belongs to the menu that holds it and goes with it.
class CMenuTable {
public:
    CMenuState* Find(HMENU menu);
    CMenuState& Add(HMENU handle, HMENU owner);
    // Destroys the menu and every popup it holds.
    bool Destroy(HMENU menu);
    void Clear() { m_menus.clear(); }

    // The item addressed by position, or by command anywhere in the menu and its popups.
    CMenuItem* FindItem(HMENU menu, UINT item, bool byPosition);

private:
    std::map<HMENU, std::unique_ptr<CMenuState>> m_menus;
};
