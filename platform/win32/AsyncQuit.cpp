#include "platform/win32/AsyncQuit.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<bool> g_requested{false};
std::atomic<int> g_exitCode{0};
// The pipe's ends; made by the loop's thread before it first waits, never closed, so that a
// handler never writes to a descriptor that was closed and given to another file.
std::atomic<int> g_wakeRead{-1};
std::atomic<int> g_wakeWrite{-1};

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");

} // namespace

void async_quit_request(int exitCode)
{
    g_exitCode.store(exitCode);
    g_requested.store(true);
    const int wake = g_wakeWrite.load();
    if (wake >= 0) {
        const char byte = 'q';
        // Full or failed, the pipe has woken the loop already or cannot: nothing more to do. A
        // signal handler asks from inside code that may be about to read errno.
        const int savedErrno = errno;
        [[maybe_unused]] const ssize_t written = ::write(wake, &byte, 1);
        errno = savedErrno;
    }
}

bool async_quit_requested(int* exitCode)
{
    if (!g_requested.load())
        return false;
    if (exitCode)
        *exitCode = g_exitCode.load();
    return true;
}

void async_quit_reset()
{
    g_requested.store(false);
    async_quit_drain_wake();
}

int async_quit_wake_descriptor()
{
    if (g_wakeRead.load() < 0) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
            return -1;
        g_wakeRead.store(ends[0]);
        g_wakeWrite.store(ends[1]);
    }
    return g_wakeRead.load();
}

void async_quit_drain_wake()
{
    const int wake = g_wakeRead.load();
    if (wake < 0)
        return;
    char bytes[64];
    while (::read(wake, bytes, sizeof bytes) > 0) {
    }
}
