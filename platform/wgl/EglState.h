#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <EGL/egl.h>

#include "platform/win32/Win32Control.h"
#include "platform/win32/WindowSystemExtension.h"
#include "platform/wgl/WglImage.h"
#include "platform/wgl/WglTypes.h"

// The EGL side of the OpenGL binding: the display of the running backend, the pixel formats
// made from its configurations, the windows' formats and surfaces, the contexts and which one
// is current. It lives as an extension of the window system, so it goes when the windows go.
class CEglState : public CWindowSystemExtension {
public:
    // The state of the running window system, set up on first use.
    static CEglState& Get();

    CEglState();
    ~CEglState() override;
    void OnWindowDestroyed(HWND window) override;
    void OnNativeWindowLost(HWND window) override;

    bool Available() const { return m_display != EGL_NO_DISPLAY; }
    int FormatCount() const { return int(Formats().size()); }
    // The descriptor of format `index` (1-based); null outside 1 .. FormatCount().
    const PIXELFORMATDESCRIPTOR* Descriptor(int index) const;
    void OverrideFormats(const std::vector<PIXELFORMATDESCRIPTOR>& formats);
    void UseDisplayFormats() { m_override.reset(); }

    bool SetWindowFormat(HWND window, int index);
    int WindowFormat(HWND window) const;

    HGLRC CreateContext(HWND window);
    bool DeleteContext(HGLRC context);
    bool MakeCurrent(HDC dc, HGLRC context);
    void ReleaseCurrent();
    HGLRC CurrentContext() const { return m_current; }
    HDC CurrentDC() const { return m_currentDC; }
    HWND CurrentWindow() const { return m_currentWindow; }
    bool Swap(HDC dc);
    std::function<void(HWND)> SetFrameObserver(std::function<void(HWND)> observer)
    {
        return std::exchange(m_frameObserver, std::move(observer));
    }
    std::uint64_t SwapCount() const { return m_swaps; }
    bool ReadPixels(WglImage& image);
    void SetMakeCurrentFailure(bool fail) { m_failMakeCurrent = fail; }

private:
    struct Format {
        PIXELFORMATDESCRIPTOR descriptor;
        EGLConfig config;
    };
    struct Context {
        EGLContext context;
        EGLConfig config;
    };
    struct Surface {
        EGLSurface surface; // none: a framebuffer object of the context stands in for it
        EGLConfig config;
        int width;
        int height;
        bool offscreen; // a pbuffer or a framebuffer object: headless, or no native window
        // The framebuffer object and its colour and depth-stencil buffers, made in that context
        // (they go with it).
        HGLRC framebufferContext = nullptr;
        unsigned int framebuffer = 0;
        unsigned int renderbuffers[2] = {0, 0};
    };

    const std::vector<Format>& Formats() const { return m_override ? *m_override : m_displayFormats; }
    void LoadDisplayFormats();
    EGLConfig ClosestDisplayConfig(const PIXELFORMATDESCRIPTOR& descriptor) const;
    // The window's surface for the config, made or remade to the window's size.
    Surface* SurfaceFor(HWND window, EGLConfig config);
    // Draws the current context into the surface's framebuffer object, made on first use.
    bool BindFramebuffer(Surface& surface, HGLRC context);
    void DestroySurface(HWND window);
    // The server closed the X display's connection: its surfaces went with it.
    bool DisplayLost() const;

    Win32Backend m_backend;
    EGLDisplay m_display = EGL_NO_DISPLAY;
    std::vector<Format> m_displayFormats;
    std::optional<std::vector<Format>> m_override;
    std::map<HWND, int> m_windowFormats;
    std::map<HGLRC, Context> m_contexts;
    std::map<HWND, Surface> m_surfaces;
    HGLRC m_current = nullptr;
    HDC m_currentDC = nullptr;
    HWND m_currentWindow = nullptr;
    bool m_failMakeCurrent = false;
    std::uint64_t m_swaps = 0;
    std::function<void(HWND)> m_frameObserver;
};
