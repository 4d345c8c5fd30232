/*
 * Blocks SIGPIPE on the calling thread for the guard's lifetime. On destruction it discards a
 * SIGPIPE that arrived meanwhile, then puts back the saved mask.
 */
#include "platform/win32/PipeSignalBlock.h"

#include <cerrno>
#include <ctime>

#include <pthread.h>

namespace {

bool pipe_signal_pending()
{
    sigset_t pending;
    sigemptyset(&pending);
    return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

} // namespace

CPipeSignalBlock::CPipeSignalBlock()
{
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, &m_oldMask);
    // Checked after blocking, so a signal already pending before the guard is left for the thread.
    m_pendingBefore = pipe_signal_pending();
}

CPipeSignalBlock::~CPipeSignalBlock()
{
    // If SIGPIPE was already blocked under the old mask, a pending one belongs to that mask and is
    // left.
    if (sigismember(&m_oldMask, SIGPIPE) != 1 && !m_pendingBefore) {
        // One pending signal stands for every write that failed: taking it once takes them all.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        const timespec now{0, 0};
        const int savedErrno = errno;
        // A zero timeout takes the signal without waiting; only EINTR retries, and errno is
        // restored so the destructor leaves it unchanged.
        while (pipe_signal_pending() && sigtimedwait(&pipe, nullptr, &now) < 0 && errno == EINTR) {
        }
        errno = savedErrno;
    }
    pthread_sigmask(SIG_SETMASK, &m_oldMask, nullptr);
}
