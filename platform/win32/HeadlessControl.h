#pragma once

// The test-facing control of the headless backend: its virtual clock, synthetic input, the
// scripted answers of popup menus and message boxes, and the record of what was shown. The
// scripted answers and the records work on a display too.

#include <cstdint>
#include <vector>

#include "platform/win32/UserDialogs.h"
#include "platform/win32/Win32Types.h"

// Starts afresh on the headless backend (see win32_start): no windows, clock at 0.
void headless_reset();

// The virtual clock in milliseconds (0 when the headless backend does not run).
std::uint64_t headless_now();
// Lets the time pass as a running message loop would see it: the clock stops at every timer
// expiry on the way, and everything that is due is dispatched there and at the end.
void headless_advance(std::uint32_t milliseconds);
// Moves the clock without dispatching anything: timers that come due meanwhile are left with
// one pending tick each.
void headless_advance_clock(std::uint32_t milliseconds);
// Gets, translates and dispatches every message that is available now (posted and input
// messages, paints, pending timer ticks); answers how many. A quit request stays for the loop.
int headless_pump();

enum class HeadlessButton { Left, Right, Middle };

// Synthetic input at a point given in the client coordinates of `window` (it may lie outside
// that window: the event then goes to the capture window or to the window under the point).
// Each call dispatches what it caused.
void headless_mouse_move(HWND window, int x, int y);
void headless_mouse_down(HWND window, HeadlessButton button, int x, int y);
void headless_mouse_up(HWND window, HeadlessButton button, int x, int y);
void headless_mouse_wheel(HWND window, int x, int y, int delta);
// Keys go to the focus window; the keyboard state follows them.
void headless_key_down(UINT virtualKey);
void headless_key_up(UINT virtualKey);
void headless_key_press(UINT virtualKey);

// Every following popup menu returns this command (0: the user dismisses it).
void headless_set_menu_choice(UINT command);
const std::vector<RecordedPopupMenu>& headless_popup_menus();
// Every following message box returns this button (0: the box's first button).
void headless_set_message_box_answer(int answer);
const std::vector<RecordedMessageBox>& headless_message_boxes();
// Every modal dialog shown, in order.
const std::vector<RecordedDialog>& headless_dialogs();
// Every change of the current cursor, in order.
const std::vector<HCURSOR>& headless_cursor_changes();
// Whether PostQuitMessage was called and the quit not taken yet; its code in *exitCode.
bool headless_quit_requested(int* exitCode);
