#pragma once

// The US keyboard layout: virtual keys, their scan codes and the characters they make.

#include "platform/win32/Win32Types.h"

// Scan code (set 1) of a virtual key; 0x100 is added for keys of the extended block. 0 when the
// key has none.
UINT keyboard_scan_code(UINT virtualKey);
// The virtual key of a scan code (without the extended flag: the main block's key).
UINT keyboard_virtual_key(UINT scanCode);
// The character the key makes with the keyboard state (Shift, Caps Lock, Control), or -1.
int keyboard_character(UINT virtualKey, const BYTE* keyState);
// The character of the key alone (letters in upper case), 0 when none.
int keyboard_plain_character(UINT virtualKey);
