#pragma once

// Modal dialogs from compiled-in templates. No user answers here: the dialog is recorded (like a
// message box), its procedure receives WM_INITDIALOG and then WM_CLOSE, as when the user closes
// it with the caption's close box, and the call returns what EndDialog was given. On a display
// its texts are also written to standard error.

#include <span>

#include "platform/win32/Win32Constants.h"

using INT_PTR = std::intptr_t;
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

constexpr UINT WM_INITDIALOG = 0x0110;
constexpr DWORD DS_MODALFRAME = 0x80;
constexpr DWORD DS_SETFONT = 0x40;
constexpr DWORD SS_CENTER = 0x1;
constexpr DWORD SS_SUNKEN = 0x1000;

struct DialogResourceItem {
    const char* className; // "STATIC", "BUTTON"
    const char* text;
    int id;
    DWORD style;
    short x, y, cx, cy; // dialog units
};

struct DialogResource {
    UINT id;
    const char* caption;
    DWORD style;
    short x, y, cx, cy; // dialog units
    const char* fontName;
    WORD fontSize;
    std::span<const DialogResourceItem> items;
};

// Runs the dialog modally; -1 when it cannot be created. The procedure's window is the dialog.
INT_PTR DialogBoxIndirectParam(HINSTANCE instance, const DialogResource* dialog, HWND owner, DLGPROC procedure,
                               LPARAM param);
// Ends the modal dialog with the result.
BOOL EndDialog(HWND dialog, INT_PTR result);
