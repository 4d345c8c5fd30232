/*
 * Converts pointer and key events into queued window messages and keeps the shared CInputState
 * current: key bytes, pointer position and pointer window. The entry points update that state
 * first and then pick a target. Pointer events go through pointer_target, which prefers the
 * capture window, then the reported hint window, then the window under the point. Wheel and key
 * events prefer the focus window. Messages are posted through post_input with the current time and
 * pointer position, so handlers that read the key state see the change that produced the message.
 * Before a press is posted, activation and cursor queries are sent synchronously, and the target
 * is rechecked after each send because a handler may destroy it.
 */
#include "platform/win32/InputDelivery.h"

#include "platform/win32/Input.h"
#include "platform/win32/KeyboardLayout.h"
#include "platform/win32/Message.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowSystem.h"

namespace {

bool key_down(const CInputState& input, UINT key)
{
    // Bit 7 of a key byte marks the key as held; bit 0 is the toggle and is ignored here.
    return (input.keys[key] & 0x80) != 0;
}

WPARAM mouse_key_flags(const CInputState& input)
{
    // Builds the MK_ flags of mouse messages from the held buttons and modifiers; for example, the
    // left button with Shift held gives MK_LBUTTON | MK_SHIFT.
    WPARAM flags = 0;
    if (key_down(input, VK_LBUTTON))
        flags |= MK_LBUTTON;
    if (key_down(input, VK_RBUTTON))
        flags |= MK_RBUTTON;
    if (key_down(input, VK_MBUTTON))
        flags |= MK_MBUTTON;
    if (key_down(input, VK_SHIFT))
        flags |= MK_SHIFT;
    if (key_down(input, VK_CONTROL))
        flags |= MK_CONTROL;
    return flags;
}

// The window that gets a pointer event and the position in its client coordinates.
HWND pointer_target(POINT screen, HWND hint, POINT hintClient, POINT& client)
{
    CWindowSystem& system = CWindowSystem::Get();
    const HWND capture = system.Input().capture;
    // Capture takes precedence over everything, so a dragged pointer keeps reporting to the
    // capturing window even outside it.
    HWND target = capture;
    if (target == nullptr)
        target = system.Windows().Find(hint) ? hint : system.Windows().WindowAt(screen);
    if (target == nullptr)
        return nullptr;
    // The display's client position is reused only when it refers to the chosen window; for
    // capture or hit-tested targets the screen point is converted instead.
    if (target == hint) {
        client = hintClient;
    } else {
        client = screen;
        ScreenToClient(target, &client);
    }
    return target;
}

void post_input(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWindowSystem& system = CWindowSystem::Get();
    // Each message is stamped with the current time and with the pointer position now held in the
    // input state.
    system.Queue().Post({window, message, wParam, lParam, system.Time(), system.Input().pointer});
}

} // namespace

void input_pointer_move(POINT screen, HWND hint, POINT hintClient)
{
    CWindowSystem& system = CWindowSystem::Get();
    // The position is stored even when no window is hit, so the pt of later messages matches the
    // pointer.
    system.Input().pointer = screen;
    POINT client{};
    const HWND target = pointer_target(screen, hint, hintClient, client);
    system.Input().pointerWindow = target;
    if (target == nullptr)
        return;
    // Without capture, the target is asked synchronously for its cursor before the move is queued.
    if (system.Input().capture == nullptr)
        SendMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    // The WM_SETCURSOR handler may destroy the window, so the window is checked before posting.
    if (IsWindow(target))
        post_input(target, WM_MOUSEMOVE, mouse_key_flags(system.Input()), MAKELPARAM(client.x, client.y));
}

void input_pointer_button(POINT screen, HWND hint, POINT hintClient, PointerButton button, bool down)
{
    CWindowSystem& system = CWindowSystem::Get();
    CInputState& input = system.Input();
    input.pointer = screen;
    UINT key = VK_LBUTTON;
    UINT message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    if (button == PointerButton::Right) {
        key = VK_RBUTTON;
        message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    } else if (button == PointerButton::Middle) {
        key = VK_MBUTTON;
        message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    }
    // The button byte is updated before the message is built, so mouse_key_flags includes the
    // button on a press and leaves it out on a release.
    if (down)
        input.keys[key] |= 0x80;
    else
        input.keys[key] &= BYTE(~0x80);

    POINT client{};
    const HWND target = pointer_target(screen, hint, hintClient, client);
    if (target == nullptr)
        return;
    // Activation happens only on presses with no capture; releases and captured presses go
    // straight to the queue.
    if (down && input.capture == nullptr) {
        // A press first activates: the window may take the focus or swallow the click.
        const HWND topLevel = system.Windows().TopLevelOf(target);
        const LRESULT activate = SendMessage(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(topLevel),
                                             MAKELPARAM(HTCLIENT, message));
        // Focus moves to the top-level window only when focus is not already inside it, so
        // clicking in a focused child keeps the child focused.
        if ((activate == MA_ACTIVATE || activate == MA_ACTIVATEANDEAT) && IsWindow(topLevel) &&
            !system.Windows().IsWithin(input.focus, topLevel))
            SetFocus(topLevel);
        // Both eat answers drop the click after activation; the click is also dropped if the
        // activation handler destroyed the target.
        if (activate == MA_ACTIVATEANDEAT || activate == MA_NOACTIVATEANDEAT || !IsWindow(target))
            return;
        SendMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(HTCLIENT, message));
        if (!IsWindow(target))
            return;
    }
    post_input(target, message, mouse_key_flags(input), MAKELPARAM(client.x, client.y));
}

void input_pointer_wheel(POINT screen, HWND hint, int delta)
{
    CWindowSystem& system = CWindowSystem::Get();
    CInputState& input = system.Input();
    input.pointer = screen;
    HWND target = input.focus;
    if (target == nullptr) {
        POINT client{};
        // No client position is needed, because the wheel message carries screen coordinates.
        target = pointer_target(screen, hint, POINT{}, client);
    }
    if (target == nullptr)
        return;
    // The key flags go in the low word and the signed delta in the high word.
    post_input(target, WM_MOUSEWHEEL, MAKEWPARAM(int(mouse_key_flags(input)), delta), MAKELPARAM(screen.x, screen.y));
}

void input_key(UINT virtualKey, bool down)
{
    // Keys outside 1..255 are ignored; keys has 256 entries and 0 names no key.
    if (virtualKey == 0 || virtualKey > 255)
        return;
    CWindowSystem& system = CWindowSystem::Get();
    CInputState& input = system.Input();

    // The message names the shared key of a left or right modifier; the state keeps both.
    UINT messageKey = virtualKey;
    UINT sideKey = 0;
    switch (virtualKey) {
    case VK_SHIFT:
    case VK_LSHIFT:
        messageKey = VK_SHIFT;
        sideKey = VK_LSHIFT;
        break;
    case VK_RSHIFT:
        messageKey = VK_SHIFT;
        sideKey = VK_RSHIFT;
        break;
    case VK_CONTROL:
    case VK_LCONTROL:
        messageKey = VK_CONTROL;
        sideKey = VK_LCONTROL;
        break;
    case VK_RCONTROL:
        messageKey = VK_CONTROL;
        sideKey = VK_RCONTROL;
        break;
    case VK_MENU:
    case VK_LMENU:
        messageKey = VK_MENU;
        sideKey = VK_LMENU;
        break;
    case VK_RMENU:
        messageKey = VK_MENU;
        sideKey = VK_RMENU;
        break;
    default:
        break;
    }

    // Both values are read before the update: wasDown sets the previous-state bit on an
    // auto-repeat, and altBefore keeps an Alt release a system key.
    const bool wasDown = key_down(input, messageKey);
    const bool altBefore = key_down(input, VK_MENU);
    if (sideKey != 0) {
        if (down)
            input.keys[sideKey] |= 0x80;
        else
            input.keys[sideKey] &= BYTE(~0x80);
        // The shared byte stays down while either side is held; for example, left Shift up with
        // right Shift still down leaves VK_SHIFT down.
        const bool anyDown = (messageKey == VK_SHIFT && (key_down(input, VK_LSHIFT) || key_down(input, VK_RSHIFT))) ||
                             (messageKey == VK_CONTROL && (key_down(input, VK_LCONTROL) || key_down(input, VK_RCONTROL))) ||
                             (messageKey == VK_MENU && (key_down(input, VK_LMENU) || key_down(input, VK_RMENU)));
        if (anyDown)
            input.keys[messageKey] |= 0x80;
        else
            input.keys[messageKey] &= BYTE(~0x80);
    } else if (down) {
        // Lock keys toggle only on a fresh press, not on an auto-repeat.
        if (!wasDown && (messageKey == VK_CAPITAL || messageKey == VK_NUMLOCK || messageKey == VK_SCROLL))
            input.keys[messageKey] ^= 0x01;
        input.keys[messageKey] |= 0x80;
    } else {
        input.keys[messageKey] &= BYTE(~0x80);
    }

    // Alt makes system keys, unless Control is held too; F10 is always one.
    const bool alt = altBefore || key_down(input, VK_MENU);
    // Alt+F posts WM_SYSKEYDOWN and Ctrl+Alt+F posts WM_KEYDOWN. Releasing Alt alone posts
    // WM_SYSKEYUP, because altBefore was set.
    const bool system_key = messageKey == VK_F10 || (alt && !key_down(input, VK_CONTROL));
    const UINT message = down ? (system_key ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system_key ? WM_SYSKEYUP : WM_KEYUP);
    // The side key's scan code is used, so right Control and right Alt carry the extended flag.
    const UINT scan = keyboard_scan_code(sideKey != 0 ? sideKey : messageKey);
    // This is the keystroke lParam layout: repeat count 1 in bits 0–15, scan code in 16–23,
    // extended flag in 24, Alt context in 29, previous state in 30 and release in 31.
    LPARAM lParam = 1 | LPARAM((scan & 0xff) << 16);
    if (scan & 0x100)
        lParam |= LPARAM(1) << 24;
    if (alt)
        lParam |= LPARAM(1) << 29;
    if (wasDown || !down)
        lParam |= LPARAM(1) << 30;
    if (!down)
        lParam |= LPARAM(1u) << 31;

    // Without a focus window the key state still changes, but no message is posted.
    if (input.focus != nullptr)
        post_input(input.focus, message, messageKey, lParam);
}
