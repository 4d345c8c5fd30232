/*
 * Keeps every timer in m_timers under its setting order, with indexes kept in step: m_orders by
 * window and id, m_dues by due time, and m_pending with m_pendingByWindow for ticks waiting to be
 * taken. Collect marks due timers pending and reschedules them. Take reads pending ticks lowest
 * order first. Schedule, SetPending and Remove each update a timer together with its index
 * entries.
 */
#include "platform/win32/TimerQueue.h"

#include <algorithm>

namespace {

// The shortest and longest periods the window system accepts; others are brought into range.
constexpr UINT kMinimumPeriod = 10;
constexpr UINT kMaximumPeriod = 0x7fffffff;

} // namespace

UINT_PTR CTimerQueue::Set(HWND window, UINT_PTR id, UINT periodMs, TIMERPROC proc, std::uint64_t now)
{
    // Example: 0 becomes 10 and 0xffffffff becomes 0x7fffffff.
    const UINT period = std::clamp(periodMs, kMinimumPeriod, kMaximumPeriod);
    auto existing = m_orders.find({window, id});
    // A thread timer is found only by an id it was given.
    if (window == nullptr && (id == 0 || existing == m_orders.end())) {
        id = m_nextThreadTimerId++;
        existing = m_orders.end();
    }
    if (existing != m_orders.end()) {
        // Replacing restarts the period and drops a tick that was waiting.
        Timer& timer = m_timers.at(existing->second);
        timer.period = period;
        timer.proc = proc;
        SetPending(existing->second, timer, false);
        // The next tick comes one full period after now.
        Schedule(existing->second, timer, now + period);
        return id;
    }
    const Order order = m_nextOrder++;
    // Orders are never reused, so pending ticks keep setting order.
    Timer& timer = m_timers.emplace(order, Timer{window, id, period, proc, now + period, false}).first->second;
    m_orders.emplace(Key{window, id}, order);
    m_dues.emplace(timer.due, order);
    // A window timer with id 0 answers 1, because 0 would read as failure.
    return window == nullptr || id != 0 ? id : 1;
}

void CTimerQueue::Schedule(Order order, Timer& timer, std::uint64_t due)
{
    // The due set is keyed by due time and order, so the old entry must be erased before the due
    // time changes.
    m_dues.erase({timer.due, order});
    timer.due = due;
    m_dues.emplace(due, order);
}

void CTimerQueue::SetPending(Order order, Timer& timer, bool pending)
{
    // Repeated marks do nothing, which keeps the two pending sets in step.
    if (timer.pending == pending)
        return;
    timer.pending = pending;
    if (pending) {
        m_pending.insert(order);
        m_pendingByWindow.emplace(timer.window, order);
    } else {
        m_pending.erase(order);
        m_pendingByWindow.erase({timer.window, order});
    }
}

void CTimerQueue::Remove(std::map<Order, Timer>::iterator it)
{
    Timer& timer = it->second;
    // Index entries are found through the timer's fields, so they go before the timer itself.
    SetPending(it->first, timer, false);
    m_dues.erase({timer.due, it->first});
    m_orders.erase({timer.window, timer.id});
    m_timers.erase(it);
}

bool CTimerQueue::Kill(HWND window, UINT_PTR id)
{
    auto found = m_orders.find({window, id});
    if (found == m_orders.end())
        return false;
    // m_orders and m_timers are filled and emptied together, so the found order is always in
    // m_timers.
    Remove(m_timers.find(found->second));
    return true;
}

void CTimerQueue::KillAllOf(HWND window)
{
    // The window's timers lie side by side in the order of their keys.
    for (auto it = m_orders.lower_bound({window, 0}); it != m_orders.end() && it->first.first == window;)
        Remove(m_timers.find((it++)->second));
}

void CTimerQueue::Clear()
{
    m_timers.clear();
    m_orders.clear();
    m_dues.clear();
    m_pending.clear();
    m_pendingByWindow.clear();
}

void CTimerQueue::Collect(std::uint64_t now)
{
    // Timers come earliest first; each is rescheduled after now, so the loop ends.
    while (!m_dues.empty() && m_dues.begin()->first <= now) {
        const Order order = m_dues.begin()->second;
        Timer& timer = m_timers.at(order);
        SetPending(order, timer, true);
        // Example: due 100, period 30, now 115 gives 130; now 500 would give 160, not after now,
        // so 530.
        std::uint64_t next = timer.due + timer.period;
        // A clock that jumped far ahead yields one tick, not a burst of them.
        if (next <= now)
            next = now + timer.period;
        Schedule(order, timer, next);
    }
}

std::optional<CTimerQueue::Tick> CTimerQueue::Take(HWND filter, bool remove)
{
    Order order = 0;
    if (filter == nullptr) {
        if (m_pending.empty())
            return std::nullopt;
        // Without a filter the lowest order wins, the timer set first.
        order = *m_pending.begin();
    } else {
        // Pairs for one window start at order 0, so lower_bound finds the earliest-set pending
        // timer of that window.
        auto it = m_pendingByWindow.lower_bound({filter, 0});
        if (it == m_pendingByWindow.end() || it->first != filter)
            return std::nullopt;
        order = it->second;
    }
    Timer& timer = m_timers.at(order);
    // Peeking leaves the tick pending; taking it clears the mark but keeps the due time.
    if (remove)
        SetPending(order, timer, false);
    return Tick{timer.window, timer.id, timer.proc};
}

std::optional<std::uint64_t> CTimerQueue::NextDue() const
{
    if (m_dues.empty())
        return std::nullopt;
    return m_dues.begin()->first;
}
