#pragma once

// Sending, posting, getting and dispatching messages. Messages are taken in the order: posted
// messages (input included), the quit request, WM_PAINT for a shown window with an update
// region, then WM_TIMER for a pending timer.

#include "platform/win32/Win32Constants.h"

// Calls the window procedure at once and answers its result (0 for an invalid window).
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Queues the message; a null window makes a thread message. FALSE for an invalid window.
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// Waits for a message: answers 1, 0 for WM_QUIT, -1 on error. Headless, waiting moves the
// virtual clock to the next timer expiry; with no timer to wait for it answers -1 instead of
// blocking for ever.
BOOL GetMessage(MSG* message, HWND window, UINT minMessage, UINT maxMessage);
BOOL PeekMessage(MSG* message, HWND window, UINT minMessage, UINT maxMessage, UINT removeFlags);
// Posts WM_CHAR (WM_SYSCHAR) for a key message whose key makes a character with the current
// keyboard state; answers whether it did.
BOOL TranslateMessage(const MSG* message);
// Calls the window procedure (or the timer's callback for WM_TIMER with one). A WM_PAINT handler
// that does not begin a paint has its window validated, so that a loop cannot spin on it.
LRESULT DispatchMessage(const MSG* message);
