#pragma once

// Menus: loaded from a module's compiled-in menu resources (see Resource.h) or built by calls,
// shown as popups, their items checked and enabled by command or by position.

#include "platform/win32/Win32Constants.h"

// Builds the menu resource `name` (MAKEINTRESOURCE(id) or "#id") of the module; its popups are
// reached with GetSubMenu. Null when the module or the resource is unknown or the table is
// malformed.
HMENU LoadMenu(HINSTANCE instance, LPCSTR name);
HMENU CreatePopupMenu();
// MF_STRING (with MF_CHECKED, MF_GRAYED, MF_DISABLED), MF_SEPARATOR, or MF_POPUP with the popup
// menu's handle as the item, which the menu then owns.
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR item, LPCSTR text);
// Destroys the menu and the popups it holds.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuItemCount(HMENU menu);
// The command of the item at the position; (UINT)-1 for a popup or no item.
UINT GetMenuItemID(HMENU menu, int position);
// The item's MF_CHECKED, MF_GRAYED, MF_DISABLED (and MF_POPUP, MF_SEPARATOR) bits; (UINT)-1
// when there is no such item. Items are addressed by command (MF_BYCOMMAND, searching popups
// too) or by position (MF_BYPOSITION).
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int bufferMax, UINT flags);
// Sets or clears the check mark; answers the previous MF_CHECKED or MF_UNCHECKED, (DWORD)-1 when
// there is no such item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
// MF_ENABLED, MF_GRAYED or MF_DISABLED; answers the previous state, -1 when there is no item.
BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags);
// Shows the popup at the screen position and lets the user choose. With TPM_RETURNCMD the chosen
// command is answered (0: dismissed); otherwise it is posted to the owner as WM_COMMAND and the
// answer is nonzero. Headless (and whenever a choice is scripted), the scripted choice is taken;
// a command that is not an enabled item of the menu counts as dismissing it.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);
