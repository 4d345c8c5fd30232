#pragma once

#include <cstdint>
#include <optional>

#include "platform/win32/Win32Control.h"
#include "platform/win32/WindowState.h"

// What differs between running headless and on an X display: the clock, how the loop waits,
// native windows, and where input comes from. Everything else is shared by the window system.
class CWindowBackend {
public:
    virtual ~CWindowBackend() = default;
    virtual Win32Backend Kind() const = 0;
    // Milliseconds since the backend started.
    virtual std::uint64_t Now() = 0;
    // Turns native events that have arrived into window messages and input.
    virtual void Poll() {}
    // Waits until a native event arrives or the clock reaches `until`. False when nothing can ever
    // arrive (headless without a time to wait for).
    virtual bool Wait(std::optional<std::uint64_t> until) = 0;

    virtual void CreateNative(const CWindowState& window) { (void)window; }
    virtual void DestroyNative(HWND window) { (void)window; }
    virtual void ShowNative(const CWindowState& window) { (void)window; }
    virtual void MoveNative(const CWindowState& window) { (void)window; }
    virtual void TitleNative(const CWindowState& window) { (void)window; }
    // The screen position of the client origin when the native system knows it better.
    virtual std::optional<POINT> ClientOriginNative(HWND window) { (void)window; return std::nullopt; }
    virtual void FocusNative(HWND window) { (void)window; }
    // Null releases the pointer.
    virtual void CaptureNative(HWND window) { (void)window; }
    virtual void CursorNative(UINT cursorId) { (void)cursorId; }
    // Shows the menu and returns the chosen command (0: dismissed); none when the backend shows
    // no menus of its own.
    virtual std::optional<UINT> TrackPopupNative(HMENU menu, POINT screen, HWND owner)
    {
        (void)menu, (void)screen, (void)owner;
        return std::nullopt;
    }
    virtual void MessageBoxNative(const char* text, const char* caption) { (void)text, (void)caption; }
};
