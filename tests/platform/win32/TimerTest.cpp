/*
 * Checks the window layer's timers against its virtual clock. headless_advance moves the clock and
 * dispatches each tick as it falls due, while headless_advance_clock only moves the clock and
 * leaves due ticks waiting for a pump. Each test gets a fresh layer and one logging window, and
 * TimerIds reads back the ids of its WM_TIMER messages in order. The plain procedures and
 * callbacks keep what they see in globals, since they carry no state of their own.
 */
#include <gtest/gtest.h>

#include "MessageLog.h"

namespace {

class TimerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MessageLog::Reset();
        window = MessageLog::Create(0, 0, 10, 10);
    }

    std::vector<WPARAM> TimerIds() const
    {
        std::vector<WPARAM> ids;
        for (const LoggedMessage& m : MessageLog::Only(WM_TIMER))
            ids.push_back(m.wParam);
        return ids;
    }

    HWND window = nullptr;
};

std::vector<DWORD> g_tickTimes;

LRESULT clock_reader(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER)
        g_tickTimes.push_back(timeGetTime());
    return DefWindowProc(window, message, wParam, lParam);
}

std::vector<UINT_PTR> g_callbackIds;

void timer_callback(HWND, UINT, UINT_PTR id, DWORD)
{
    g_callbackIds.push_back(id);
}

} // namespace

TEST_F(TimerTest, RepeatingTimerTicksOnTheVirtualClock)
{
    SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&clock_reader));
    g_tickTimes.clear();
    EXPECT_EQ(SetTimer(window, 1, 20, nullptr), 1u);
    headless_advance(19);
    EXPECT_TRUE(g_tickTimes.empty());
    headless_advance(81);
    // Advancing 81 from t = 19 reaches 100, and each tick reads the clock at its own due time
    // rather than at the end of the step.
    EXPECT_EQ(g_tickTimes, (std::vector<DWORD>{20, 40, 60, 80, 100}));
    EXPECT_EQ(timeGetTime(), 100u);
}

TEST_F(TimerTest, SettingAnIdAgainReplacesTheTimer)
{
    SetTimer(window, 1, 20, nullptr);
    SetTimer(window, 2, 30, nullptr);
    headless_advance(15);
    SetTimer(window, 1, 50, nullptr); // restarts: next tick at 65
    headless_advance(45);             // t = 60: only timer 2 (30, 60)
    EXPECT_EQ(TimerIds(), (std::vector<WPARAM>{2, 2}));
    headless_advance(5);
    EXPECT_EQ(TimerIds(), (std::vector<WPARAM>{2, 2, 1}));
}

TEST_F(TimerTest, TicksCoalesceWhileNobodyTakesThem)
{
    SetTimer(window, 1, 20, nullptr);
    SetTimer(window, 3, 20, nullptr);
    // Ten periods pass unseen, yet the pump delivers only one tick per timer.
    headless_advance_clock(200);
    headless_pump();
    EXPECT_EQ(TimerIds(), (std::vector<WPARAM>{1, 3}));
    // The period goes on from the time the ticks were noticed.
    headless_advance(19);
    EXPECT_EQ(MessageLog::Only(WM_TIMER).size(), 2u);
    headless_advance(1);
    EXPECT_EQ(MessageLog::Only(WM_TIMER).size(), 4u);
}

TEST_F(TimerTest, KillingDropsTheTimerAndItsWaitingTick)
{
    SetTimer(window, 1, 20, nullptr);
    // At t = 25 the tick from 20 is due but not yet dispatched; killing the timer drops that tick
    // too.
    headless_advance_clock(25);
    EXPECT_TRUE(KillTimer(window, 1));
    headless_advance(100);
    EXPECT_TRUE(MessageLog::Only(WM_TIMER).empty());
    EXPECT_FALSE(KillTimer(window, 1));
    EXPECT_FALSE(KillTimer(window, 99));

    SetTimer(window, 2, 20, nullptr);
    // Destroying the window takes its timers with it.
    DestroyWindow(window);
    headless_advance(100);
    EXPECT_TRUE(MessageLog::Only(WM_TIMER).empty());
}

TEST_F(TimerTest, TimersWithCallbacksAndWithoutWindow)
{
    g_callbackIds.clear();
    // A timer without a window gets its id from the layer, and that id is nonzero and different
    // for each timer.
    const UINT_PTR first = SetTimer(nullptr, 0, 10, timer_callback);
    const UINT_PTR second = SetTimer(nullptr, 0, 25, timer_callback);
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, second);
    SetTimer(window, 7, 30, timer_callback);
    headless_advance(30);
    // Up to t = 30 the first timer ticks at 10, 20 and 30, the second at 25, and timer 7 at 30. At
    // 30 the first timer comes before timer 7, which was set after it.
    EXPECT_EQ(g_callbackIds, (std::vector<UINT_PTR>{first, first, second, first, 7}));
    EXPECT_TRUE(MessageLog::Only(WM_TIMER).empty()); // the callback takes the tick, not the window
}

TEST_F(TimerTest, PeriodsBelowTenMillisecondsAreRaised)
{
    // A period of 0 is raised to 10 ms, so 30 ms give three ticks.
    SetTimer(window, 1, 0, nullptr);
    headless_advance(30);
    EXPECT_EQ(MessageLog::Only(WM_TIMER).size(), 3u);
}
