#pragma once

#include "platform/win32/Win32.h"

// The character a key makes with the current keyboard state, -1 when none (a function key, a
// dead key). Both hosts' window procedures give it with every key message.
int key_character(WPARAM virtualKey, LPARAM lParam);
