#pragma once

#include <memory>

#include "platform/win32/WindowBackend.h"

// Runs on an X display through Xlib: every window is an X window (children are X subwindows),
// Expose, pointer, key, focus and configure events become window messages, and the message loop
// waits on the display connection until the next timer expiry.
class CX11Backend : public CWindowBackend {
public:
    // Null when no display can be opened.
    static std::unique_ptr<CX11Backend> Open();
    ~CX11Backend() override;

    Win32Backend Kind() const override { return Win32Backend::X11; }
    std::uint64_t Now() override;
    void Poll() override;
    bool Wait(std::optional<std::uint64_t> until) override;

    void CreateNative(const CWindowState& window) override;
    void DestroyNative(HWND window) override;
    void ShowNative(const CWindowState& window) override;
    void MoveNative(const CWindowState& window) override;
    void TitleNative(const CWindowState& window) override;
    std::optional<POINT> ClientOriginNative(HWND window) override;
    void FocusNative(HWND window) override;
    void CaptureNative(HWND window) override;
    void CursorNative(UINT cursorId) override;
    std::optional<UINT> TrackPopupNative(HMENU menu, POINT screen, HWND owner) override;
    void MessageBoxNative(const char* text, const char* caption) override;

    // The Display* of the connection.
    void* DisplayHandle() const;
    // The X window of a window; 0 when it has none.
    unsigned long WindowOf(HWND window) const;
    unsigned long DefaultVisualId() const;
    // The X window of the popup menu that is open; 0 when none is.
    unsigned long PopupWindow() const;
    // Whether the server has closed the connection (xkill, a server that went away); what has
    // arrived is read to find out.
    bool ConnectionLost();

private:
    struct State;
    class MenuOwner;
    friend class MenuOwner;
    explicit CX11Backend(std::unique_ptr<State> state);
    void HandleEvent(void* event);
    // Whether requests may be made. Not once the connection is lost, nor when taking it back
    // finds it lost: Xlib takes the connection back from Mesa's drawing (which shares it) before
    // a request, and when it meets the loss there it has no room left for that request, which it
    // then writes through a null pointer. A flush takes the connection back without a request.
    bool Usable();
    // Another client destroyed the window's X window, and with it those of the windows inside.
    void OnNativeDestroyed(HWND window);
    // The window and those inside it have no X window from now on.
    void ForgetNative(HWND window);
    // The connection was found lost: the windows that were on the display are destroyed.
    void OnConnectionLost();

    std::unique_ptr<State> m_state;
};
