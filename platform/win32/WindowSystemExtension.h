#pragma once

// Layers built on the window layer (the OpenGL contexts, fonts) keep their process-wide state in
// an extension that the window system owns: it lives exactly as long as the windows it refers
// to, is dropped first when the window system is restarted or shut down, and hears of every
// window that is destroyed.

#include <memory>
#include <string>

#include "platform/win32/Win32Types.h"

class CWindowSystemExtension {
public:
    virtual ~CWindowSystemExtension() = default;
    // Called while the window still exists, before its native window goes away.
    virtual void OnWindowDestroyed(HWND window) { (void)window; }
    // The window's native window went away while the window lives on (another program destroyed
    // it); the window has none from now on.
    virtual void OnNativeWindowLost(HWND window) { (void)window; }
};

// The extension filed under the key, null when none.
CWindowSystemExtension* win32_find_extension(const std::string& key);
// Files the extension under the key (replacing one filed before) and returns it.
CWindowSystemExtension* win32_set_extension(const std::string& key, std::unique_ptr<CWindowSystemExtension> extension);
