#include "hosts/plugin/PluginResources.h"

#include "hosts/plugin/PluginState.h"
#include "platform/win32/Resource.h"
#include "player/ModelReaderMessages.h"
#include "player/ViewMenu.h"

namespace {

// The library's entry point: keeps the module handle when the library is loaded.
__attribute__((constructor)) void plugin_process_attach()
{
    CPluginState::Get().moduleInstance = plugin_register_module();
    player_show_model_reader_messages();
}

} // namespace

HINSTANCE plugin_register_module()
{
    return win32_register_module("NPVantriCtl", view_menu_resources());
}
