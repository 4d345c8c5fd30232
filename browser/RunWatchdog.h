#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "browser/PageLayout.h"
#include "platform/wgl/WglImage.h"

// Ends a run that the main thread cannot end: native code (a long physics frame, the engine's
// own work inside a script, anything that does not come back) looks neither at the stop flag nor
// at the script limit. A thread of its own watches, and a second stop signal, a first one not
// taken within about a second, a page script past its limit by about a second, or a run in a
// window past its time by as much, or a process past its heap limit by as much end the process
// from there: the last frame kept is written as
// the snapshot, the process's temporary folders are deleted, and the message and status are
// those of a run the main thread ends. Its own words never wait: output that nobody reads (a
// full pipe) is given up rather than waited for.
class CRunWatchdog {
public:
    struct Settings {
        std::string snapshot;                     // empty: none asked for
        std::chrono::milliseconds scriptLimit{10000};
        std::chrono::milliseconds grace{1000};    // how long the main thread is given
        // The memory the process may hold (0: no limit): past it for longer than the grace, the
        // run ends from here, the source (as the user named it) named in the message.
        std::size_t heapLimit = 0;
        std::string source;
    };

    // signal: the stop signal's number once one came (0 before); signals: how many came. Written
    // by a signal handler and read here on another thread: lock-free atomics.
    CRunWatchdog(const std::atomic<int>& signal, const std::atomic<int>& signals, Settings settings);
    CRunWatchdog(const CRunWatchdog&) = delete;
    CRunWatchdog& operator=(const CRunWatchdog&) = delete;
    ~CRunWatchdog();

    // Where the page's scripts publish the running entry's deadline (CPageScript::SetDeadlineSink).
    std::atomic<std::int64_t>* GetScriptDeadline() { return &m_scriptDeadline; }
    // A run in a window ends by this much real time from now (never called: no such end).
    void SetRunTime(std::chrono::milliseconds time);
    // Keeps what the current surface shows, at its place in the page's picture, for a snapshot
    // written from here: the picture holds the last frame kept of each instance of the page.
    // Called by the main thread as an instance's window completes a frame, when a snapshot is
    // asked for.
    void KeepFrame(const CPageLayout::FramePlace& place);
    // The main thread ends the run itself from now on; only a second signal still ends it from
    // here (without the snapshot, which the main thread is writing). False when the watchdog is
    // ending the run already: the caller must then do nothing more.
    bool Finish();
    // The main thread has written the snapshot; its last messages and the teardown follow. A stop
    // signal that these do not answer within about a second ends the process from here (its
    // output may wait for a reader that does not read).
    void Finished();

private:
    enum State : int { Running, Finishing, Done, Ending };

    void Watch();
    // Ends the process with the status and the message. With the snapshot it ends only a run
    // that is still running (and returns if the main thread is finishing it); without, any run.
    void End(int status, const std::string& message, bool writeSnapshot);

    const std::atomic<int>& m_signal;
    const std::atomic<int>& m_signals;
    Settings m_settings;
    std::atomic<int> m_state{Running};
    std::atomic<std::int64_t> m_scriptDeadline{0};
    std::atomic<std::int64_t> m_runDeadline{0};
    std::mutex m_frameMutex;
    WglImage m_frame; // the page's picture; empty while no frame was kept
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_quit = false;
    std::thread m_thread; // last: started once everything above is in place
};
