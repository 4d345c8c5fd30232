#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/Win32Types.h"

// A popup menu as it was shown and what was chosen (0: dismissed).
struct RecordedPopupMenu {
    HMENU menu;
    POINT screen;
    HWND owner;
    UINT flags;
    UINT command;
};

struct RecordedMessageBox {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
    int answer;
    bool held = false; // shown while boxes were held: recorded only, the program said it itself
};

// A modal dialog as it was shown: its resource id, caption, item texts and result.
struct RecordedDialog {
    HWND owner;
    UINT id;
    std::string caption;
    std::vector<std::string> texts;
    std::intptr_t result;
};

// What the user is scripted to answer, and the record of what the user was shown.
class CUserDialogs {
public:
    bool menuScripted = false; // a real display shows its own menus unless a choice was scripted
    UINT menuChoice = 0;       // the command a scripted popup menu returns; 0 dismisses it
    int messageBoxAnswer = 0;  // 0: the box's default button
    // While above 0, message boxes are recorded but not shown on a display: the program that holds
    // them says the same in its own words.
    int messageBoxesHeld = 0;
    // How many of each the records below hold: a page can make a control show a box at every
    // tick for hours, and the mouse changes the cursor without end. Later ones are not recorded;
    // the message boxes past the record are counted.
    static constexpr std::size_t RECORD_LIMIT = 1000;
    std::vector<RecordedPopupMenu> popups;
    std::vector<RecordedMessageBox> messageBoxes;
    std::size_t messageBoxesPastRecord = 0; // shown after the record was full
    std::size_t shownBoxesPastRecord = 0;   // of them, those not held
    std::vector<RecordedDialog> dialogs;
    std::vector<HCURSOR> cursors; // every change of the current cursor

    // Adds to one of the records while it has room.
    template <class Item>
    static void Record(std::vector<Item>& records, Item record)
    {
        if (records.size() < RECORD_LIMIT)
            records.push_back(std::move(record));
    }
    // How many message boxes were shown, recorded or not.
    std::size_t MessageBoxCount() const { return messageBoxes.size() + messageBoxesPastRecord; }
};
