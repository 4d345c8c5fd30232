/*
 * Exposes the X11 backend's display, windows and connection state as free functions. Each looks up
 * the running window system's backend and answers null, 0 or false without touching it when that
 * backend is not the X11 one.
 */
#include "platform/win32/X11Control.h"

#include "platform/win32/WindowSystem.h"
#include "platform/win32/X11Backend.h"

namespace {

CX11Backend* x11_backend()
{
    CWindowSystem& system = CWindowSystem::Get();
    if (system.Backend().Kind() != Win32Backend::X11)
        return nullptr;
    // The downcast relies on the Kind check above: only an X11 backend reaches it.
    return static_cast<CX11Backend*>(&system.Backend());
}

} // namespace

void* x11_display()
{
    CX11Backend* backend = x11_backend();
    return backend ? backend->DisplayHandle() : nullptr;
}

bool x11_connection_lost()
{
    CX11Backend* backend = x11_backend();
    return backend != nullptr && backend->ConnectionLost();
}

unsigned long x11_window(HWND window)
{
    CX11Backend* backend = x11_backend();
    return backend ? backend->WindowOf(window) : 0;
}

unsigned long x11_default_visual_id()
{
    CX11Backend* backend = x11_backend();
    return backend ? backend->DefaultVisualId() : 0;
}

unsigned long x11_popup_window()
{
    CX11Backend* backend = x11_backend();
    return backend ? backend->PopupWindow() : 0;
}
