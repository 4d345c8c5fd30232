#pragma once

#include <memory>

class CView;

// The view the plug-in player creates on its window, given the module handle and with its
// context menu loaded; null when none could be made.
std::unique_ptr<CView> plugin_create_view(void* moduleInstance);
