#pragma once

#include "platform/win32/Win32Constants.h"

// Shows a message to the user and answers the button chosen. Every box is recorded; headless,
// the scripted answer (by default the box's first button) is given at once; on a display the
// message is also written to standard error. A null caption reads "Error".
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
