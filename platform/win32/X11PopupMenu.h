#pragma once

#include <string>
#include <vector>

#include <X11/Xlib.h>

#include "platform/win32/Win32Types.h"

// A popup menu drawn on the X display: a framed list of items under the pointer, chosen with a
// click and dismissed with a click elsewhere or Escape. Items of a nested popup are listed
// below its title, indented.
class CX11PopupMenu {
public:
    struct Entry {
        std::string text; // the item text without its '&' markers
        UINT command = 0;
        bool enabled = true;
        bool checked = false;
        bool separator = false;
        bool title = false; // a nested popup's title: shown, not chosen
        int indent = 0;
    };

    CX11PopupMenu(Display* display, std::vector<Entry> entries);
    // Shows the menu with its top-left corner at the screen point and runs until the user
    // chooses (the command) or dismisses it (0).
    UINT Run(int x, int y);

private:
    int EntryAt(int y) const;
    void Draw(Window window, GC gc, XFontStruct* font, int highlighted) const;

    Display* m_display;
    std::vector<Entry> m_entries;
    std::vector<int> m_tops; // top of each entry inside the menu
    int m_width = 0;
    int m_height = 0;
    int m_lineHeight = 0;
};

// The text of a menu item as shown: "&&" becomes "&", a single '&' (the mnemonic mark) goes.
std::string x11_menu_text(const std::string& text);
