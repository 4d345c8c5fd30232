#pragma once

#include <memory>
#include <string>

#include "platform/win32/Win32Types.h"
#include "platform/wgl/WglTypes.h"
#include "player/GLRenderer.h"

// The OpenGL renderer bound to a Win32 window: the window's device context, the pixel format (and
// a logical palette on 8-bit formats), the WGL rendering context, make-current and buffer swaps.
class CWinGLRenderer : public CGLRenderer {
public:
    CWinGLRenderer();
    // Gives back the context's objects, then the context and the device context.
    ~CWinGLRenderer() override;

    void ReleaseContext() override;
    bool MakeCurrent() override;
    void SwapBuffers() override;
    virtual HWND GetWindow();
    virtual HGLRC GetContext();
    virtual HDC GetDeviceContext();
    // Copies the chosen format's descriptor.
    virtual void GetPixelFormatDescriptor(PIXELFORMATDESCRIPTOR* descriptor);

    // Binds the window (its rectangle is not used): 0 on success, 1 when no pixel format could be
    // set or the context could not be made current; the renderer then draws nothing.
    int Init(HWND window, int left, int top, int right, int bottom);
    // Sets the best pixel format of the device context; 1 on success.
    int ChoosePixelFormat(HDC dc);
    // Builds, selects and realises the palette of a format that needs one (once).
    void BuildPalette(HDC dc);

    HPALETTE GetPalette() const { return m_hpalette; }
    const LOGPALETTE* GetLogPalette() const { return m_logPalette.get(); }
    // Writes what the current frame drew as a PNG file; false without a context.
    bool WriteSnapshot(const std::string& path);

protected:
    // Follows the window's client size, so that viewport and aspect keep up with a resize.
    void FollowWindowSize() override;

private:
    HWND m_hwnd = nullptr;
    HGLRC m_hglrc = nullptr;
    HDC m_hdc = nullptr;
    std::unique_ptr<LOGPALETTE> m_logPalette;
    HPALETTE m_hpalette = nullptr;
    PIXELFORMATDESCRIPTOR m_pfd{};
};
