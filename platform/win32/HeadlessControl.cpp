/*
 * Drives the headless backend for tests. It moves the virtual clock, runs messages through the
 * ordinary PeekMessage, TranslateMessage and DispatchMessage path, and feeds synthetic input to
 * the input layer after turning client coordinates into screen coordinates. Every input call pumps
 * before it returns, so the handlers have run by the time it is back. The clock calls do nothing
 * while another backend runs. The scripting and the records are read from and written to the
 * window system's CUserDialogs.
 */
#include "platform/win32/HeadlessControl.h"

#include "platform/win32/HeadlessBackend.h"
#include "platform/win32/InputDelivery.h"
#include "platform/win32/Message.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowSystem.h"

namespace {

// A program that posts a message for every message it gets would keep a pump busy for ever.
constexpr int kPumpLimit = 100000;

// Answers null when another backend runs, which turns the clock calls into no-ops and makes
// headless_now answer 0.
CHeadlessBackend* headless_backend()
{
    CWindowSystem& system = CWindowSystem::Get();
    if (system.Backend().Kind() != Win32Backend::Headless)
        return nullptr;
    return static_cast<CHeadlessBackend*>(&system.Backend());
}

bool to_screen(HWND window, int x, int y, POINT& screen)
{
    // ClientToScreen fails for an invalid window, and the caller then injects nothing.
    screen = {x, y};
    return ClientToScreen(window, &screen) != FALSE;
}

PointerButton pointer_button(HeadlessButton button)
{
    switch (button) {
    case HeadlessButton::Right:
        return PointerButton::Right;
    case HeadlessButton::Middle:
        return PointerButton::Middle;
    default:
        // Left is also the default for any value not matched above.
        return PointerButton::Left;
    }
}

} // namespace

void headless_reset()
{
    win32_start(Win32Backend::Headless);
}

std::uint64_t headless_now()
{
    CHeadlessBackend* backend = headless_backend();
    return backend ? backend->Now() : 0;
}

void headless_advance(std::uint32_t milliseconds)
{
    CHeadlessBackend* backend = headless_backend();
    if (backend == nullptr)
        return;
    // The end is fixed before anything is dispatched, so handlers that run on the way cannot
    // stretch the interval.
    const std::uint64_t end = backend->Now() + milliseconds;
    // Messages already queued run at the current time, before the clock moves.
    headless_pump();
    for (;;) {
        // Example: clock 0, timers due at 30 and 80, advance by 100. The clock stops at 30 and
        // pumps, stops at 80 and pumps, then goes to 100 and pumps once more. A timer due exactly
        // at the end is handled inside the loop.
        const std::optional<std::uint64_t> next = CWindowSystem::Get().Timers().NextDue();
        if (!next || *next > end)
            break;
        // A timer already overdue is dispatched without moving the clock backwards.
        if (*next > backend->Now())
            backend->SetClock(*next);
        headless_pump();
        // A handler may have restarted the system; stop if this backend is gone.
        if (headless_backend() != backend)
            return;
    }
    // The clock reaches the end even when no timer fell inside the interval.
    backend->SetClock(end);
    headless_pump();
}

void headless_advance_clock(std::uint32_t milliseconds)
{
    CHeadlessBackend* backend = headless_backend();
    if (backend == nullptr)
        return;
    backend->SetClock(backend->Now() + milliseconds);
    // Due timers are only marked pending here; nothing runs until the next pump.
    CWindowSystem::Get().Timers().Collect(backend->Now());
}

int headless_pump()
{
    int count = 0;
    MSG message;
    // WM_QUIT is not counted, and the limit caps the number of dispatches in one call.
    while (count < kPumpLimit && PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            // PeekMessage has already removed WM_QUIT, so the request is filed again to stay
            // visible to headless_quit_requested and to the loop.
            CWindowSystem::Get().Queue().RequestQuit(int(message.wParam));
            break;
        }
        TranslateMessage(&message);
        DispatchMessage(&message);
        ++count;
    }
    return count;
}

void headless_mouse_move(HWND window, int x, int y)
{
    POINT screen;
    if (!to_screen(window, x, y, screen))
        return;
    input_pointer_move(screen, nullptr, POINT{});
    headless_pump();
}

void headless_mouse_down(HWND window, HeadlessButton button, int x, int y)
{
    POINT screen;
    if (!to_screen(window, x, y, screen))
        return;
    input_pointer_button(screen, nullptr, POINT{}, pointer_button(button), true);
    headless_pump();
}

void headless_mouse_up(HWND window, HeadlessButton button, int x, int y)
{
    POINT screen;
    if (!to_screen(window, x, y, screen))
        return;
    input_pointer_button(screen, nullptr, POINT{}, pointer_button(button), false);
    headless_pump();
}

void headless_mouse_wheel(HWND window, int x, int y, int delta)
{
    POINT screen;
    if (!to_screen(window, x, y, screen))
        return;
    input_pointer_wheel(screen, nullptr, delta);
    headless_pump();
}

void headless_key_down(UINT virtualKey)
{
    input_key(virtualKey, true);
    headless_pump();
}

void headless_key_up(UINT virtualKey)
{
    input_key(virtualKey, false);
    headless_pump();
}

void headless_key_press(UINT virtualKey)
{
    // Each half pumps on its own, so the key-down handlers have run before the key-up is injected.
    headless_key_down(virtualKey);
    headless_key_up(virtualKey);
}

void headless_set_menu_choice(UINT command)
{
    CUserDialogs& dialogs = CWindowSystem::Get().Dialogs();
    // The flag makes a choice of 0 count as a scripted dismissal rather than as no script at all.
    dialogs.menuScripted = true;
    dialogs.menuChoice = command;
}

const std::vector<RecordedPopupMenu>& headless_popup_menus()
{
    return CWindowSystem::Get().Dialogs().popups;
}

void headless_set_message_box_answer(int answer)
{
    CWindowSystem::Get().Dialogs().messageBoxAnswer = answer;
}

const std::vector<RecordedMessageBox>& headless_message_boxes()
{
    return CWindowSystem::Get().Dialogs().messageBoxes;
}

const std::vector<RecordedDialog>& headless_dialogs()
{
    return CWindowSystem::Get().Dialogs().dialogs;
}

const std::vector<HCURSOR>& headless_cursor_changes()
{
    return CWindowSystem::Get().Dialogs().cursors;
}

bool headless_quit_requested(int* exitCode)
{
    CMessageQueue& queue = CWindowSystem::Get().Queue();
    // The code is written out even when no quit is pending.
    if (exitCode != nullptr)
        *exitCode = queue.QuitCode();
    return queue.QuitRequested();
}
