#include "player/WindowRendererFactory.h"

#include "player/Renderer.h"

std::unique_ptr<CRenderer> create_window_renderer(HWND, const RECT&)
{
    // The OpenGL renderer on a window joins here; without it the view has no renderer.
    return nullptr;
}
