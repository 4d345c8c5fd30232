#pragma once

#include "platform/win32/Win32Constants.h"

// Shows a message to the user and answers the button chosen. Every box is recorded; headless,
// the scripted answer (by default the box's first button) is given at once; on a display the
// message is also written to standard error. A null caption reads "Error".
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// While one that holds lives, message boxes are recorded as held (`RecordedMessageBox::held`) but
// not shown: the program, or the component, that holds them has told the user the same in its
// own words, and whoever counts the boxes as errors leaves these out.
class CHeldMessageBoxes {
public:
    explicit CHeldMessageBoxes(bool hold = true);
    ~CHeldMessageBoxes();
    CHeldMessageBoxes(const CHeldMessageBoxes&) = delete;
    CHeldMessageBoxes& operator=(const CHeldMessageBoxes&) = delete;

private:
    bool m_hold;
};
