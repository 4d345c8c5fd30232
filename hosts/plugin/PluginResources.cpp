#include "hosts/plugin/PluginResources.h"

#include "geometry/model/QemMessage.h"
#include "hosts/plugin/PluginState.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Resource.h"
#include "player/ViewMenu.h"

namespace {

// The library's entry point: keeps the module handle when the library is loaded.
__attribute__((constructor)) void plugin_process_attach()
{
    CPluginState::Get().moduleInstance = plugin_register_module();
    // The model reader's messages (a bad checksum) are the user's: they go to a message box.
    qem_set_message_handler([](const std::string& text, const std::string& caption) {
        MessageBox(nullptr, text.c_str(), caption.empty() ? nullptr : caption.c_str(), MB_OK | MB_ICONERROR);
    });
}

} // namespace

HINSTANCE plugin_register_module()
{
    return win32_register_module("NPVantriCtl", view_menu_resources());
}
