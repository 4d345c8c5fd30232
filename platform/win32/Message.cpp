/*
 * Implements the message-loop calls over the window system's queue, timers and windows.
 * take_message is shared by GetMessage and PeekMessage and looks in a fixed order: an asynchronous
 * quit first, then posted messages, a pending quit, windows needing paint and due timers. It lets
 * the backend poll and the timers collect before searching the queue. GetMessage waits on the
 * backend until something is found. TranslateMessage adds character messages, and DispatchMessage
 * calls window procedures or timer callbacks.
 */
#include "platform/win32/Message.h"

#include "platform/win32/AsyncQuit.h"
#include "platform/win32/Input.h"
#include "platform/win32/Paint.h"
#include "platform/win32/WindowSystem.h"

namespace {

bool take_message(MSG* out, HWND filter, UINT minMessage, UINT maxMessage, bool remove)
{
    CWindowSystem& system = CWindowSystem::Get();
    MSG message{};
    bool found = false;
    int asyncExit = 0;
    // Only unfiltered reads see the asynchronous quit; it is built fresh on every call and is not
    // cleared here.
    if (filter == nullptr && async_quit_requested(&asyncExit)) {
        // The program is stopping: nothing more is taken in or dispatched, in any loop.
        *out = {nullptr, WM_QUIT, WPARAM(asyncExit), 0, system.Time(), system.Input().pointer};
        return true;
    }
    // Backend events and due timers are brought in first so the queue is current.
    system.Backend().Poll();
    system.Timers().Collect(system.Now());
    if (std::optional<MSG> posted = system.Queue().Take(filter, minMessage, maxMessage, remove)) {
        message = *posted;
        found = true;
    } else if (filter == nullptr && system.Queue().QuitRequested()) {
        message = {nullptr, WM_QUIT, WPARAM(system.Queue().QuitCode()), 0, 0, {}};
        if (remove)
            system.Queue().ClearQuit();
        found = true;
    }
    // Paint and timer messages are made on demand and come after posted ones. The first shown
    // window in paint order that has an update region is chosen.
    if (!found && win32_message_in_range(WM_PAINT, minMessage, maxMessage)) {
        for (HWND window : system.Windows().AllInPaintOrder()) {
            const CWindowState* state = system.Windows().Find(window);
            if (state->hasUpdate && (filter == nullptr || filter == window) && system.Windows().IsShown(window)) {
                message = {window, WM_PAINT, 0, 0, 0, {}};
                found = true;
                break;
            }
        }
    }
    if (!found && win32_message_in_range(WM_TIMER, minMessage, maxMessage)) {
        if (std::optional<CTimerQueue::Tick> tick = system.Timers().Take(filter, remove)) {
            message = {tick->window, WM_TIMER, tick->id, reinterpret_cast<LPARAM>(tick->proc), 0, {}};
            found = true;
        }
    }
    if (!found)
        return false;
    // Generated messages get the current time. Every message gets the current pointer position,
    // which overwrites the position stored at posting.
    if (message.time == 0)
        message.time = system.Time();
    message.pt = system.Input().pointer;
    *out = message;
    return true;
}

} // namespace

LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWindowState* state = CWindowSystem::Get().Windows().Find(window);
    // Unknown windows and windows without a procedure answer 0.
    if (state == nullptr || state->proc == nullptr)
        return 0;
    return state->proc(window, message, wParam, lParam);
}

BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWindowSystem& system = CWindowSystem::Get();
    // A null window is allowed for thread messages; unknown windows are refused.
    if (window != nullptr && system.Windows().Find(window) == nullptr)
        return FALSE;
    system.Queue().Post({window, message, wParam, lParam, system.Time(), system.Input().pointer});
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    CWindowSystem::Get().Queue().RequestQuit(exitCode);
}

BOOL GetMessage(MSG* message, HWND window, UINT minMessage, UINT maxMessage)
{
    if (message == nullptr)
        return -1;
    CWindowSystem& system = CWindowSystem::Get();
    for (;;) {
        if (take_message(message, window, minMessage, maxMessage, true))
            return message->message == WM_QUIT ? 0 : 1;
        // Returns -1 when the filtered window is gone or the backend wait fails, instead of
        // waiting forever.
        if (window != nullptr && system.Windows().Find(window) == nullptr)
            return -1;
        if (!system.Backend().Wait(system.Timers().NextDue()))
            return -1;
    }
}

BOOL PeekMessage(MSG* message, HWND window, UINT minMessage, UINT maxMessage, UINT removeFlags)
{
    if (message == nullptr)
        return FALSE;
    return take_message(message, window, minMessage, maxMessage, (removeFlags & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL TranslateMessage(const MSG* message)
{
    if (message == nullptr || (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN))
        return FALSE;
    CWindowSystem& system = CWindowSystem::Get();
    WORD character = 0;
    // The scan code sits in bits 16–23 of the keystroke lParam.
    const UINT scan = (std::uintptr_t(message->lParam) >> 16) & 0xff;
    // Only a result of exactly one character makes a character message.
    if (ToAscii(UINT(message->wParam), scan, system.Input().keys, &character, 0) != 1)
        return FALSE;
    const UINT charMessage = message->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
    // The character message keeps the key message's window, lParam, time and point.
    system.Queue().PostFront({message->hwnd, charMessage, character, message->lParam, message->time, message->pt});
    return TRUE;
}

LRESULT DispatchMessage(const MSG* message)
{
    if (message == nullptr)
        return 0;
    // A timer with a callback calls that callback directly instead of the window procedure,
    // passing the message time as the last argument.
    if (message->message == WM_TIMER && message->lParam != 0) {
        reinterpret_cast<TIMERPROC>(message->lParam)(message->hwnd, WM_TIMER, message->wParam, message->time);
        return 0;
    }
    if (message->message == WM_PAINT)
        return win32_send_paint(message->hwnd);
    return SendMessage(message->hwnd, message->message, message->wParam, message->lParam);
}
