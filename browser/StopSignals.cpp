#include "browser/StopSignals.h"

#include <cerrno>

#include "platform/win32/Win32Control.h"

namespace {

std::atomic<int> g_signal{0};
std::atomic<int> g_count{0};
static_assert(std::atomic<int>::is_always_lock_free, "a signal handler may only touch lock-free atomics");

extern "C" void on_stop_signal(int signal)
{
    // The code the signal interrupted may be about to read errno, which waking the loop (a write
    // to its pipe, full or not) can change.
    const int savedErrno = errno;
    int none = 0;
    if (g_signal.compare_exchange_strong(none, signal)) {
        // Every loop of the window layer, a context menu's too, ends at its next turn without
        // running anything more of the page.
        win32_quit_async(128 + signal);
    }
    g_count.fetch_add(1);
    errno = savedErrno;
}

} // namespace

CStopSignals::CStopSignals()
{
    g_signal = 0;
    g_count = 0;
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    // One handler at a time, so that the first signal's number is the one kept.
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    ::sigaction(SIGINT, &action, &m_oldInt);
    ::sigaction(SIGTERM, &action, &m_oldTerm);
}

CStopSignals::~CStopSignals()
{
    ::sigaction(SIGINT, &m_oldInt, nullptr);
    ::sigaction(SIGTERM, &m_oldTerm, nullptr);
}

const std::atomic<int>& CStopSignals::Signal()
{
    return g_signal;
}

const std::atomic<int>& CStopSignals::Count()
{
    return g_count;
}
