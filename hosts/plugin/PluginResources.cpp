#include "hosts/plugin/PluginResources.h"

#include "hosts/plugin/PluginState.h"
#include "platform/win32/Win32.h"
#include "platform/win32/Resource.h"
#include "platform/win32/Win32Constants.h"

namespace {

constexpr MenuResourceItem kContextMenu[] = {
    {MF_POPUP | MF_END, 0, "Context"},
    {MF_STRING, ID_WIREFRAME, "&Wireframe"},
    {MF_STRING | MF_CHECKED, ID_SOLID, "&Solid"},
    {MF_STRING | MF_CHECKED, ID_ANIMATE, "&Animate"},
    {MF_STRING, ID_EXAMINE, "&Examine"},
    {MF_STRING | MF_END, ID_ABOUT, "About and Help"},
};

constexpr MenuResource kMenus[] = {
    {IDR_CONTEXT_MENU, kContextMenu},
};

// The library's entry point: keeps the module handle when the library is loaded.
__attribute__((constructor)) void plugin_process_attach()
{
    CPluginState::Get().moduleInstance = plugin_register_module();
}

} // namespace

HINSTANCE plugin_register_module()
{
    return win32_register_module("NPVantriCtl", kMenus);
}
