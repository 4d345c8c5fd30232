#pragma once

#include <csignal>

// While it lives, a write on this thread to a pipe or a socket whose other end has gone fails
// with EPIPE instead of raising SIGPIPE, whose default ends the process without a word: the
// signal is blocked on the thread, and one that such a write raised meanwhile is taken back
// before the thread's signal mask is put back. The window layer holds one while it holds a
// connection to a display, whose server may go at any write (a frame's image on its way), and
// whatever the program does about SIGPIPE. Made and destroyed on the same thread.
class CPipeSignalBlock {
public:
    CPipeSignalBlock();
    ~CPipeSignalBlock();
    CPipeSignalBlock(const CPipeSignalBlock&) = delete;
    CPipeSignalBlock& operator=(const CPipeSignalBlock&) = delete;

private:
    sigset_t m_oldMask{};
    bool m_pendingBefore = false; // a SIGPIPE that was the thread's before: not ours to take
};
