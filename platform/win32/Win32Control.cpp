/*
 * Drives the window layer's message loop and hands start, shutdown and asynchronous-quit requests
 * to the single window system. run_loop drains and dispatches every queued message, then sleeps in
 * the backend until the next timer expiry or the deadline, whichever comes first.
 */
#include "platform/win32/Win32Control.h"

#include <optional>

#include "platform/win32/AsyncQuit.h"
#include "platform/win32/Message.h"
#include "platform/win32/WindowSystem.h"

namespace {

Win32LoopResult run_loop(std::optional<std::uint64_t> deadline)
{
    for (;;) {
        MSG message;
        while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT)
                return {Win32LoopEnd::Quit, int(message.wParam)};
            TranslateMessage(&message);
            DispatchMessage(&message);
            // Checked after each dispatch so that a steady stream of messages cannot hold the loop
            // past its deadline.
            if (deadline && CWindowSystem::Get().Now() >= *deadline)
                return {Win32LoopEnd::TimeUp, 0};
        }
        CWindowSystem& system = CWindowSystem::Get();
        if (deadline && system.Now() >= *deadline)
            return {Win32LoopEnd::TimeUp, 0};
        std::optional<std::uint64_t> wake = system.Timers().NextDue();
        // The deadline wins when no timer is due or when it comes first: a timer due at 500 with a
        // deadline at 300 waits only until 300.
        if (deadline && (!wake || *deadline < *wake))
            wake = deadline;
        // A false answer from Wait ends the loop as Idle.
        if (!system.Backend().Wait(wake))
            return {Win32LoopEnd::Idle, 0};
    }
}

} // namespace

Win32Backend win32_backend()
{
    return CWindowSystem::Get().Backend().Kind();
}

Win32Backend win32_start(Win32Backend backend)
{
    return CWindowSystem::Instance().Start(backend);
}

Win32Backend win32_start_default()
{
    return CWindowSystem::Instance().StartDefault();
}

void win32_shutdown()
{
    CWindowSystem::Instance().Shutdown();
}

Win32LoopResult win32_run_message_loop()
{
    return run_loop(std::nullopt);
}

Win32LoopResult win32_run_message_loop_for(DWORD milliseconds)
{
    return run_loop(CWindowSystem::Get().Now() + milliseconds);
}

void win32_quit_async(int exitCode)
{
    async_quit_request(exitCode);
}
