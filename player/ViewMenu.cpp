#include "player/ViewMenu.h"

#include "platform/win32/Win32Constants.h"

namespace {

const MenuResourceItem kItems[] = {
    {MF_POPUP | MF_END, 0, "Vantri"},
    {MF_STRING, CMD_WIREFRAME, "&Wireframe"},
    {MF_STRING | MF_CHECKED, CMD_SOLID, "&Solid"},
    {MF_STRING | MF_CHECKED, CMD_ANIMATE, "&Animate"},
    {MF_STRING, CMD_EXAMINE, "&Examine"},
    {MF_STRING | MF_END, CMD_ABOUT, "About and Help"},
};

const MenuResource kMenus[] = {{VIEW_MENU_ID, kItems}};

} // namespace

std::span<const MenuResource> view_menu_resources()
{
    return kMenus;
}
