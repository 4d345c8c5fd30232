/*
 * Static resource tables for the control, with accessors that return views of them. The menu and
 * string tables are registered with the window layer for the module's instance, and the dialog
 * template is what the About dialog runs.
 */
#include "hosts/activex/ControlResources.h"

#include "platform/win32/Win32Constants.h"
#include "player/ViewMenu.h"

namespace {

// Items are listed flat, and MF_END marks the last item of its level. Vantri is the only top-level
// popup, OpenGL ends the Renderer popup, and About ends Vantri's items. Solid and Animate start
// checked.
const MenuResourceItem kMenuItems[] = {
    {MF_POPUP | MF_END, 0, "Vantri"},
    {MF_STRING, CMD_WIREFRAME, "&Wireframe"},
    {MF_STRING | MF_CHECKED, CMD_SOLID, "&Solid"},
    {MF_STRING | MF_CHECKED, CMD_ANIMATE, "&Animate"},
    {MF_STRING, CMD_EXAMINE, "&Examine"},
    {MF_POPUP, 0, "&Renderer"},
    {MF_STRING, ID_RENDERER_DIRECT3D, "&Direct3D"},
    {MF_STRING | MF_END, ID_RENDERER_OPENGL, "&OpenGL"},
    {MF_STRING | MF_END, CMD_ABOUT, "About and Help"},
};

const MenuResource kMenus[] = {{VIEW_MENU_ID, kMenuItems}};

// String IDs reuse the menu command IDs, so each item's prompt is found by its command.
const StringResource kStrings[] = {
    {IDS_PROJNAME, "VantriCtl"},
    {CMD_WIREFRAME, "Display in wireframe mode"},
    {CMD_SOLID, "Display as a solid object"},
    {CMD_ANIMATE, "Activate Embedded Animations"},
    {CMD_EXAMINE, "Activate the mouse control to examine the object"},
    {ID_RENDERER_DIRECT3D, "Using DirectX for the renderer"},
    {ID_RENDERER_OPENGL, "Use OpenGL for the renderer"},
};

// Positions and sizes are in dialog units inside the 291 by 110 template; -1 gives these static
// items no control ID.
const DialogResourceItem kAboutItems[] = {
    {"STATIC", "Vantri player " VT_VERSION, -1, SS_CENTER | SS_SUNKEN | WS_CHILD | WS_VISIBLE, 7, 7, 277, 14},
    {"STATIC", "Plays interactive 3-D scenes: XML scenes and binary models, simulated and drawn live.", -1,
     SS_CENTER | WS_CHILD | WS_VISIBLE, 7, 34, 277, 28},
    {"STATIC", "See the Vantri documentation for the scene format and the scripting interface.", -1,
     SS_CENTER | WS_CHILD | WS_VISIBLE, 7, 74, 277, 28},
};

// DS_SETFONT makes the template's font name and point size apply to the dialog.
const DialogResource kAboutDialog = {IDD_ABOUTDLG, "About Vantri", DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU,
                                     0, 0, 291, 110, "MS Sans Serif", 8, kAboutItems};

} // namespace

std::span<const MenuResource> control_menu_resources()
{
    return kMenus;
}

std::span<const StringResource> control_string_resources()
{
    return kStrings;
}

const DialogResource& control_about_dialog()
{
    return kAboutDialog;
}
