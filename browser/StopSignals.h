#pragma once

#include <atomic>
#include <csignal>

// SIGINT and SIGTERM stop the run rather than end the process, so that the snapshot is still
// written and every temporary folder is removed: while an object lives, its handler records the
// signals and asks every loop of the window layer to end at its next turn. The handlers before
// come back when it goes. A second signal, or a first that the run does not take in time, is the
// run's watchdog's to act on.
class CStopSignals {
public:
    // Installs the handlers; no signal has come yet.
    CStopSignals();
    ~CStopSignals();
    CStopSignals(const CStopSignals&) = delete;
    CStopSignals& operator=(const CStopSignals&) = delete;

    // The first stop signal's number, 0 while none came, and how many came. Written by the
    // handler and read by the main thread and the watchdog's: lock-free atomics, which a handler
    // may touch. One pair for the process, as its signal handlers are.
    static const std::atomic<int>& Signal();
    static const std::atomic<int>& Count();

private:
    struct sigaction m_oldInt {};
    struct sigaction m_oldTerm {};
};
