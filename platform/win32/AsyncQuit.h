#pragma once

// A quit asked from outside the message loop, by a signal handler or another thread: every loop
// takes it as WM_QUIT at its next turn, before anything posted, any paint or timer, until the
// window layer starts again, and a loop that waits for events is woken. Its state is lock-free
// atomics that need no setting up, so asking is safe in a signal handler.

// Asks for the quit with the loop's exit code.
void async_quit_request(int exitCode);
// Whether a quit was asked; its code in exitCode when one was.
bool async_quit_requested(int* exitCode = nullptr);
// Forgets the request (the window layer starts again).
void async_quit_reset();
// A descriptor that becomes readable when a quit is asked, for a loop that polls for events:
// made on first use and kept for the life of the process; -1 when none can be made.
int async_quit_wake_descriptor();
// Reads what woke the descriptor, so that it waits again.
void async_quit_drain_wake();
