#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "platform/win32/Win32Types.h"

// Window timers. A timer set again with the same window and id replaces the old one. A timer that
// comes due while its earlier tick has not been taken yet stays one pending tick: WM_TIMER is
// coalesced per window and id, as the window system does it. Pending ticks are taken in the order
// the timers were first set. Setting, killing, finding the next due time and taking a tick cost
// the logarithm of the number of timers, so that a page with a hundred thousand of them pays per
// timer what a page with a thousand does.
class CTimerQueue {
public:
    struct Tick {
        HWND window;
        UINT_PTR id;
        TIMERPROC proc;
    };

    // Returns the id (a new one for a timer without window and id 0), 0 on failure.
    UINT_PTR Set(HWND window, UINT_PTR id, UINT periodMs, TIMERPROC proc, std::uint64_t now);
    // Removes the timer and its pending tick.
    bool Kill(HWND window, UINT_PTR id);
    void KillAllOf(HWND window);
    void Clear();

    // Marks every timer whose time has come as pending and schedules its next expiry.
    void Collect(std::uint64_t now);
    // Takes the first pending tick that passes the window filter (null passes every window).
    std::optional<Tick> Take(HWND filter, bool remove);
    // The earliest time at which a timer comes due; none without timers.
    std::optional<std::uint64_t> NextDue() const;
    std::size_t Count() const { return m_timers.size(); }

private:
    using Key = std::pair<HWND, UINT_PTR>;
    // A timer's place in the order of setting: replacing it keeps the place.
    using Order = std::uint64_t;

    struct Timer {
        HWND window;
        UINT_PTR id;
        UINT period;
        TIMERPROC proc;
        std::uint64_t due;
        bool pending;
    };

    void Schedule(Order order, Timer& timer, std::uint64_t due);
    void SetPending(Order order, Timer& timer, bool pending);
    void Remove(std::map<Order, Timer>::iterator it);

    std::map<Order, Timer> m_timers;
    std::map<Key, Order> m_orders;
    std::set<std::pair<std::uint64_t, Order>> m_dues;
    std::set<Order> m_pending;
    std::set<std::pair<HWND, Order>> m_pendingByWindow;
    Order m_nextOrder = 1;
    UINT_PTR m_nextThreadTimerId = 1;
};
