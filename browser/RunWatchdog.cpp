#include "browser/RunWatchdog.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "browser/HeapCeiling.h"
#include "browser/PageScript.h"
#include "platform/text/TempFolders.h"
#include "platform/wgl/Snapshot.h"
#include "platform/wgl/WglControl.h"

namespace {

using Clock = std::chrono::steady_clock;

std::int64_t ticks(Clock::time_point t)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

std::int64_t ticks(std::chrono::milliseconds d)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count();
}

constexpr auto kLook = std::chrono::milliseconds(50);

// Writes the text to the descriptor, waiting at most a moment for room: the process is ending,
// and its output may go to a pipe that nobody reads any more. A file takes it at once. Any other
// kind is written through a description of its own that does not block, so that the flags of the
// one the process shares (with a shell, say) stay as they are; a socket is sent to without waiting.
void write_without_waiting(int fd, const std::string& text)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return;
    int out = fd;
    if (!S_ISREG(st.st_mode) && !S_ISSOCK(st.st_mode)) {
        out = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (out < 0)
            return; // a pipe without a reader takes nothing
    }
    const Clock::time_point giveUp = Clock::now() + std::chrono::milliseconds(200);
    for (std::size_t at = 0; at < text.size();) {
        const ssize_t n = S_ISSOCK(st.st_mode)
                              ? ::send(out, text.data() + at, text.size() - at, MSG_DONTWAIT | MSG_NOSIGNAL)
                              : ::write(out, text.data() + at, text.size() - at);
        if (n > 0) {
            at += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || Clock::now() >= giveUp)
            break;
        pollfd room{out, POLLOUT, 0};
        ::poll(&room, 1, 20);
    }
    if (out != fd)
        ::close(out);
}

} // namespace

CRunWatchdog::CRunWatchdog(const std::atomic<int>& signal, const std::atomic<int>& signals, Settings settings)
    : m_signal(signal), m_signals(signals), m_settings(std::move(settings)), m_thread([this] { Watch(); })
{
}

CRunWatchdog::~CRunWatchdog()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void CRunWatchdog::SetRunTime(std::chrono::milliseconds time)
{
    m_runDeadline = ticks(Clock::now() + time);
}

void CRunWatchdog::KeepFrame(const CPageLayout::FramePlace& place)
{
    WglImage frame;
    if (!wgl_read_pixels(frame))
        return;
    std::lock_guard<std::mutex> lock(m_frameMutex);
    // The page laid out anew starts a picture of its new size.
    if (m_frame.width != place.width || m_frame.height != place.height)
        m_frame = CPageLayout::Blank(place.width, place.height, place.background);
    CPageLayout::Blit(m_frame, frame, place.x, place.y);
}

bool CRunWatchdog::Finish()
{
    int running = Running;
    return m_state.compare_exchange_strong(running, Finishing) || running == Finishing;
}

void CRunWatchdog::Finished()
{
    int finishing = Finishing;
    m_state.compare_exchange_strong(finishing, Done);
}

void CRunWatchdog::Watch()
{
    Clock::time_point firstSignal{};
    Clock::time_point heapPassed{}; // since when the process holds more than its heap limit
    const CHeapCeiling ceiling(m_settings.heapLimit);
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_wake.wait_for(lock, kLook, [this] { return m_quit; })) {
        const Clock::time_point now = Clock::now();
        const int signals = m_signals.load();
        const int signal = m_signal.load();
        const std::string stopped =
            std::string("stopped by ") + (signal == SIGINT ? "SIGINT" : "SIGTERM");
        if (signals >= 1 && firstSignal == Clock::time_point{})
            firstSignal = now;
        if (m_state == Finishing) {
            // The main thread is ending the run and writing the snapshot itself.
            if (signals >= 2)
                End(128 + signal, stopped, false);
            continue;
        }
        if (m_state == Done) {
            // Its last words or its teardown may wait without end (for a reader of its output).
            if (signals >= 2 || (signals >= 1 && now - firstSignal > m_settings.grace))
                End(128 + signal, stopped, false);
            continue;
        }
        if (signals >= 2 || (signals >= 1 && now - firstSignal > m_settings.grace))
            End(128 + signal, stopped, true);
        const std::int64_t deadline = m_scriptDeadline;
        if (deadline != 0 && ticks(now) > deadline + ticks(m_settings.grace))
            End(1,
                "a page script ran for more than " + CPageScript::DurationText(m_settings.scriptLimit) +
                    " and could not be stopped inside the player: the run ends",
                true);
        const std::int64_t runDeadline = m_runDeadline;
        if (runDeadline != 0 && ticks(now) > runDeadline + ticks(m_settings.grace))
            End(1, "the run's time is up but the player does not come back: the run ends", true);
        // The main thread ends a page past the heap limit at its next turn; one that does not come
        // back (a frame, a parse, a script's own work) is ended from here.
        std::size_t held = 0;
        if (!ceiling.Passed(&held))
            heapPassed = Clock::time_point{};
        else if (heapPassed == Clock::time_point{})
            heapPassed = now;
        else if (now - heapPassed > m_settings.grace)
            End(1, m_settings.source + ": " + ceiling.Text(held) + ": the run ends", true);
    }
}

void CRunWatchdog::End(int status, const std::string& message, bool writeSnapshot)
{
    int from = Running;
    if (writeSnapshot) {
        // Only a run still running is ended with the snapshot: one the main thread is finishing
        // writes it there, and the two must not write the same file.
        if (!m_state.compare_exchange_strong(from, Ending))
            return;
    } else {
        from = m_state;
        while (from != Ending && !m_state.compare_exchange_weak(from, Ending)) {
        }
    }
    // Straight to the descriptor: the main thread, stopped anywhere, may hold the stream's lock.
    // On a terminal the progress line may be showing: it is erased first.
    std::string said = ::isatty(STDERR_FILENO) ? "\r\033[K" : "";
    if (writeSnapshot && !m_settings.snapshot.empty()) {
        std::lock_guard<std::mutex> lock(m_frameMutex);
        if (m_frame.rgba.empty())
            said += "vantri-browser: no frame was drawn, so " + m_settings.snapshot + " was not written\n";
        else if (snapshot_write_png(m_settings.snapshot, m_frame))
            said += "vantri-browser: the last frame is in " + m_settings.snapshot + "\n";
    }
    temp_folders_delete_all();
    said += "vantri-browser: " + message + "\n";
    write_without_waiting(STDERR_FILENO, said);
    std::_Exit(status);
}
