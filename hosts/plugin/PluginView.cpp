/*
 * Builds a Win32 view tied to the module handle, with its context menu already loaded.
 */
#include "hosts/plugin/PluginView.h"

#include "player/WinView.h"

std::unique_ptr<CView> plugin_create_view(HINSTANCE moduleInstance)
{
    auto view = std::make_unique<CWinView>();
    view->SetModuleInstance(moduleInstance);
    view->CreateContextMenu();
    return view;
}
