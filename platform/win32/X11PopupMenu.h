#pragma once

#include <string>
#include <vector>

#include <X11/Xlib.h>

#include "platform/win32/Win32Types.h"

// A popup menu drawn on the X display: a framed list of items under the pointer, chosen with a
// click and dismissed with Escape or a click anywhere outside it. Items of a nested popup are
// listed below its title, indented. While it is open it holds the pointer and the keyboard and
// its loop takes every event of the connection, as the platform's modal menu loop does: input
// belongs to the menu (a click that closes it goes nowhere else), everything else goes to the
// program, whose messages and timers keep being dispatched.
class CX11PopupMenu {
public:
    // What the menu's loop leaves to the program while the menu is open.
    class Owner {
    public:
        virtual ~Owner() = default;
        // An event of one of the program's windows that is not input (exposure, size, closing).
        virtual void OnWindowEvent(XEvent& event) = 0;
        // A press that closed the menu from outside it: its release goes nowhere either.
        virtual void SwallowRelease(unsigned int button) = 0;
        // Dispatches the program's messages that are due (posted ones, painting, timers); false
        // when the menu must close (the program quits or its owner window has gone).
        virtual bool DispatchMessages() = 0;
        // Waits for the next event, or until the program next has something to do.
        virtual void Wait() = 0;
        // The server closed the connection: the menu ends without another X call.
        virtual bool Lost() = 0;
    };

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
    // chooses (the command) or dismisses it (0), or the owner ends it (0).
    UINT Run(int x, int y, Owner& owner);
    // The menu's X window while it is shown, else 0.
    Window WindowId() const { return m_window; }

private:
    struct Tracking;
    // One event of the connection while the menu is open.
    void Handle(XEvent& event, Tracking& tracking, Owner& owner, GC gc, XFontStruct* font);
    int EntryAt(int y) const;
    void Draw(Window window, GC gc, XFontStruct* font, int highlighted) const;

    Display* m_display;
    Window m_window = 0;
    std::vector<Entry> m_entries;
    std::vector<int> m_tops; // top of each entry inside the menu
    int m_width = 0;
    int m_height = 0;
    int m_lineHeight = 0;
};

// The text of a menu item as shown: "&&" becomes "&", a single '&' (the mnemonic mark) goes.
std::string x11_menu_text(const std::string& text);
