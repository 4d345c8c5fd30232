#include "hosts/plugin/PluginResources.h"

#include "hosts/plugin/PluginState.h"
#include "platform/win32/Resource.h"
#include "player/ViewMenu.h"

namespace {

// The library's entry point: keeps the module handle when the library is loaded.
__attribute__((constructor)) void plugin_process_attach()
{
    CPluginState::Get().moduleInstance = plugin_register_module();
}

} // namespace

HINSTANCE plugin_register_module()
{
    return win32_register_module("NPVantriCtl", view_menu_resources());
}
