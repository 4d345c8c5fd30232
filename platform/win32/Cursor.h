#pragma once

// The system cursors and the current cursor.

#include "platform/win32/Win32Constants.h"

// A system cursor (null module): IDC_ARROW, IDC_IBEAM, IDC_WAIT, IDC_CROSS, IDC_HAND,
// IDC_APPSTARTING. Modules carry no cursor resources: null for anything else.
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
// Makes the cursor current and answers the one before.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// The resource id of a system cursor handle (32512 for the arrow ...), 0 for none.
UINT win32_cursor_id(HCURSOR cursor);
