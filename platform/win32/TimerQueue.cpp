#include "platform/win32/TimerQueue.h"

#include <algorithm>

namespace {

// The shortest and longest periods the window system accepts; others are brought into range.
constexpr UINT kMinimumPeriod = 10;
constexpr UINT kMaximumPeriod = 0x7fffffff;

} // namespace

UINT_PTR CTimerQueue::Set(HWND window, UINT_PTR id, UINT periodMs, TIMERPROC proc, std::uint64_t now)
{
    const UINT period = std::clamp(periodMs, kMinimumPeriod, kMaximumPeriod);
    if (window == nullptr) {
        auto existing = std::find_if(m_timers.begin(), m_timers.end(),
                                     [&](const Timer& t) { return t.window == nullptr && t.id == id && id != 0; });
        if (existing == m_timers.end()) {
            id = m_nextThreadTimerId++;
            m_timers.push_back({nullptr, id, period, proc, now + period, false});
        } else {
            *existing = {nullptr, id, period, proc, now + period, false};
        }
        return id;
    }
    for (Timer& t : m_timers) {
        if (t.window == window && t.id == id) {
            // Replacing restarts the period and drops a tick that was waiting.
            t = {window, id, period, proc, now + period, false};
            return id;
        }
    }
    m_timers.push_back({window, id, period, proc, now + period, false});
    return id == 0 ? 1 : id;
}

bool CTimerQueue::Kill(HWND window, UINT_PTR id)
{
    auto it = std::find_if(m_timers.begin(), m_timers.end(), [&](const Timer& t) { return t.window == window && t.id == id; });
    if (it == m_timers.end())
        return false;
    m_timers.erase(it);
    return true;
}

void CTimerQueue::KillAllOf(HWND window)
{
    std::erase_if(m_timers, [&](const Timer& t) { return t.window == window; });
}

void CTimerQueue::Clear()
{
    m_timers.clear();
}

void CTimerQueue::Collect(std::uint64_t now)
{
    for (Timer& t : m_timers) {
        if (t.due > now)
            continue;
        t.pending = true;
        t.due += t.period;
        // A clock that jumped far ahead yields one tick, not a burst of them.
        if (t.due <= now)
            t.due = now + t.period;
    }
}

std::optional<CTimerQueue::Tick> CTimerQueue::Take(HWND filter, bool remove)
{
    for (Timer& t : m_timers) {
        if (!t.pending || (filter != nullptr && t.window != filter))
            continue;
        if (remove)
            t.pending = false;
        return Tick{t.window, t.id, t.proc};
    }
    return std::nullopt;
}

std::optional<std::uint64_t> CTimerQueue::NextDue() const
{
    std::optional<std::uint64_t> next;
    for (const Timer& t : m_timers) {
        if (!next || t.due < *next)
            next = t.due;
    }
    return next;
}

