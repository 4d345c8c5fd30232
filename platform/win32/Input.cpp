/*
 * Keeps focus, capture, the 256-byte keyboard state and the pointer position in the window
 * system's CInputState. Focus and capture changes notify the windows synchronously with
 * SendMessage and are mirrored to the backend. Key translation and scan-code mapping are left to
 * the keyboard layout functions.
 */
#include "platform/win32/Input.h"

#include <cstring>

#include "platform/win32/KeyboardLayout.h"
#include "platform/win32/Message.h"
#include "platform/win32/WindowSystem.h"

HWND SetFocus(HWND window)
{
    CWindowSystem& system = CWindowSystem::Get();
    // Null clears the focus; an unknown window answers null and changes nothing.
    if (window != nullptr && system.Windows().Find(window) == nullptr)
        return nullptr;
    CInputState& input = system.Input();
    const HWND previous = input.focus;
    // Giving the focus to the window that already has it sends no messages.
    if (previous == window)
        return previous;
    // Focus is stored before WM_KILLFOCUS, so GetFocus inside that handler already answers the new
    // window.
    input.focus = window;
    if (previous != nullptr)
        SendMessage(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    // A WM_KILLFOCUS handler may have moved the focus elsewhere; WM_SETFOCUS then goes only to the
    // window that really holds it.
    if (window != nullptr && input.focus == window) {
        SendMessage(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
        system.Backend().FocusNative(window);
    }
    return previous;
}

HWND GetFocus()
{
    return CWindowSystem::Get().Input().focus;
}

HWND SetCapture(HWND window)
{
    CWindowSystem& system = CWindowSystem::Get();
    // Unlike SetFocus, null fails here; releasing the capture is done through ReleaseCapture.
    if (system.Windows().Find(window) == nullptr)
        return nullptr;
    CInputState& input = system.Input();
    const HWND previous = input.capture;
    input.capture = window;
    system.Backend().CaptureNative(window);
    // Capturing again with the same window sends no WM_CAPTURECHANGED.
    if (previous != nullptr && previous != window)
        SendMessage(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
    return previous;
}

BOOL ReleaseCapture()
{
    CWindowSystem& system = CWindowSystem::Get();
    CInputState& input = system.Input();
    const HWND previous = input.capture;
    input.capture = nullptr;
    system.Backend().CaptureNative(nullptr);
    // It answers TRUE even when nothing was captured; in that case no message is sent.
    if (previous != nullptr)
        SendMessage(previous, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture()
{
    return CWindowSystem::Get().Input().capture;
}

SHORT GetKeyState(int virtualKey)
{
    // Keys outside 0 to 255 read as up and untoggled.
    if (virtualKey < 0 || virtualKey > 255)
        return 0;
    const BYTE key = CWindowSystem::Get().Input().keys[virtualKey];
    // Example: state byte 0x81 gives 0x8001 (down and toggled), and 0x01 gives 1 (toggled only).
    return SHORT(((key & 0x80) ? 0x8000 : 0) | (key & 0x01));
}

SHORT GetAsyncKeyState(int virtualKey)
{
    // This reads the same state as GetKeyState but keeps only the down bit.
    return SHORT(GetKeyState(virtualKey) & 0x8000);
}

BOOL GetKeyboardState(BYTE* keyState)
{
    if (keyState == nullptr)
        return FALSE;
    // The caller's buffer must hold 256 bytes.
    std::memcpy(keyState, CWindowSystem::Get().Input().keys, 256);
    return TRUE;
}

BOOL SetKeyboardState(const BYTE* keyState)
{
    if (keyState == nullptr)
        return FALSE;
    std::memcpy(CWindowSystem::Get().Input().keys, keyState, 256);
    return TRUE;
}

// The scan code and the flags are not used; only the virtual key and the state matter.
int ToAscii(UINT virtualKey, UINT, const BYTE* keyState, WORD* character, UINT)
{
    if (keyState == nullptr || character == nullptr)
        return 0;
    const int translated = keyboard_character(virtualKey, keyState);
    if (translated < 0)
        return 0;
    *character = WORD(translated);
    return 1;
}

UINT MapVirtualKey(UINT code, UINT mapType)
{
    switch (mapType) {
    case MAPVK_VK_TO_VSC:
        // Only the low byte of the scan code is answered.
        return keyboard_scan_code(code) & 0xff;
    case MAPVK_VSC_TO_VK:
        return keyboard_virtual_key(code);
    case MAPVK_VK_TO_CHAR:
        return UINT(keyboard_plain_character(code));
    default:
        return 0;
    }
}

BOOL GetCursorPos(POINT* point)
{
    if (point == nullptr)
        return FALSE;
    *point = CWindowSystem::Get().Input().pointer;
    return TRUE;
}
