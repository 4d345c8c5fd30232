#include <gtest/gtest.h>

#include <dlfcn.h>

#include "MessageLog.h"
#include "platform/win32/Win32Control.h"

namespace {

int g_ticks = 0;

LRESULT quits_on_third_tick(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && ++g_ticks == 3)
        PostQuitMessage(7);
    return DefWindowProc(window, message, wParam, lParam);
}

} // namespace

TEST(MessageLoop, RunsOnVirtualTimeUntilQuitOrTimeUp)
{
    MessageLog::Reset();
    const HWND window = MessageLog::Create(0, 0, 10, 10);
    SetTimer(window, 1, 20, nullptr);
    const Win32LoopResult timeUp = win32_run_message_loop_for(50);
    EXPECT_EQ(timeUp.end, Win32LoopEnd::TimeUp);
    EXPECT_EQ(timeGetTime(), 50u);
    EXPECT_EQ(MessageLog::Only(WM_TIMER).size(), 2u);

    SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&quits_on_third_tick));
    g_ticks = 0;
    const Win32LoopResult quit = win32_run_message_loop();
    EXPECT_EQ(quit.end, Win32LoopEnd::Quit);
    EXPECT_EQ(quit.exitCode, 7);
    EXPECT_EQ(timeGetTime(), 100u);

    // With no timer, nothing could ever happen: the loop says so instead of hanging.
    KillTimer(window, 1);
    EXPECT_EQ(win32_run_message_loop().end, Win32LoopEnd::Idle);
    MSG message;
    EXPECT_EQ(GetMessage(&message, nullptr, 0, 0), -1);
}

TEST(MessageLoop, PostedMessagesComeBeforePaintsAndTimers)
{
    MessageLog::Reset();
    const HWND window = MessageLog::Create(0, 0, 10, 10);
    SetTimer(window, 1, 10, nullptr);
    headless_advance_clock(10);
    InvalidateRect(window, nullptr, FALSE);
    PostMessage(window, WM_USER, 1, 2);
    headless_pump();
    EXPECT_EQ(MessageLog::Sequence(), (std::vector<UINT>{WM_USER, WM_PAINT, WM_TIMER}));
}

// The plug-in, a shared library, links this layer too; it must act on the windows of the
// program that loaded it.
TEST(SharedInstance, ALoadedLibraryWorksOnTheProgramsWindows)
{
    MessageLog::Reset();
    const HWND window = MessageLog::Create(0, 0, 10, 10);
    void* library = dlopen(VT_WIN32_PROBE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    using Probe = int (*)(HWND);
    auto subclass = reinterpret_cast<Probe>(dlsym(library, "probe_subclass_window"));
    ASSERT_NE(subclass, nullptr);
    EXPECT_EQ(subclass(window), 1);
    EXPECT_EQ(GetProp(window, "this ptr"), reinterpret_cast<HANDLE>(window));
    SendMessage(window, WM_USER, 0, 0);
    EXPECT_TRUE(MessageLog::Only(WM_USER).empty()); // the library's procedure took it
    // Leave nothing of the library behind before it goes.
    headless_reset();
    dlclose(library);
}

// A quit asked from a signal handler: every loop ends at its next turn with it, before any
// posted message, paint or timer, until the window layer starts again.
TEST(MessageLoop, AnAsynchronousQuitEndsEveryLoopFirst)
{
    MessageLog::Reset();
    const HWND window = MessageLog::Create(0, 0, 10, 10);
    SetTimer(window, 1, 20, nullptr);
    PostMessage(window, WM_USER, 1, 2);
    InvalidateRect(window, nullptr, FALSE);
    win32_quit_async(3);
    for (int loop = 0; loop < 2; ++loop) {
        const Win32LoopResult r = win32_run_message_loop_for(100);
        EXPECT_EQ(r.end, Win32LoopEnd::Quit);
        EXPECT_EQ(r.exitCode, 3);
    }
    EXPECT_TRUE(MessageLog::Sequence().empty());
    MessageLog::Reset();
    PostMessage(MessageLog::Create(0, 0, 10, 10), WM_USER, 1, 2);
    EXPECT_EQ(win32_run_message_loop_for(10).end, Win32LoopEnd::TimeUp);
    EXPECT_EQ(MessageLog::Sequence(), std::vector<UINT>{WM_USER});
}
