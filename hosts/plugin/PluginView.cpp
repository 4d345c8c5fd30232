#include "hosts/plugin/PluginView.h"

#include "player/View.h"

std::unique_ptr<CView> plugin_create_view(HINSTANCE)
{
    return nullptr;
}
