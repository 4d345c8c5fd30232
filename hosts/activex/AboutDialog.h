#pragma once

// The About dialog (resource 105): modal, no buttons; the caption's close box ends it with 1.

#include "platform/win32/Dialog.h"

class CAboutDialog {
public:
    // Runs the dialog owned by `owner`; answers its result.
    INT_PTR DoModal(HWND owner);

    static INT_PTR DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
};
