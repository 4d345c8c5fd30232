// A stand-in for a host library: it subclasses a window of the program that loaded it.
#include "platform/win32/Win32.h"

namespace {

LRESULT swallow(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int probe_subclass_window(HWND window)
{
    if (!IsWindow(window))
        return 0;
    SetProp(window, "this ptr", window);
    SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&swallow));
    return 1;
}
