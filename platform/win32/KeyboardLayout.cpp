/*
 * Maps virtual keys to scan codes through one table, and to the characters a US layout makes from
 * them. keyboard_scan_code and keyboard_virtual_key search kScanCodes linearly in opposite
 * directions, and each takes the first matching row. keyboard_character reads Shift, Control, Alt
 * and Caps Lock from a 256-byte key state and chooses a character by key group.
 * keyboard_plain_character calls it with an empty state.
 */
#include "platform/win32/KeyboardLayout.h"

#include <cstring>

#include "platform/win32/Win32Constants.h"

namespace {

// One row of the scan-code table; scan carries kExtended for keys of the extended block.
struct KeyScan {
    UINT virtualKey;
    UINT scan;
};

// A flag above the 8-bit scan code; the key-message builder tests it as bit 8 and keeps only the
// low byte in the lParam scan field.
constexpr UINT kExtended = 0x100;

// Row order matters, because lookups take the first match: VK_CONTROL comes before VK_LCONTROL for
// 0x1D. F2..F9 and F11 are written as offsets from VK_F1, and the keypad digits as offsets from
// VK_NUMPAD0.
constexpr KeyScan kScanCodes[] = {
    {VK_ESCAPE, 0x01}, {'1', 0x02}, {'2', 0x03}, {'3', 0x04}, {'4', 0x05}, {'5', 0x06}, {'6', 0x07},
    {'7', 0x08}, {'8', 0x09}, {'9', 0x0A}, {'0', 0x0B}, {VK_OEM_MINUS, 0x0C}, {VK_OEM_PLUS, 0x0D},
    {VK_BACK, 0x0E}, {VK_TAB, 0x0F}, {'Q', 0x10}, {'W', 0x11}, {'E', 0x12}, {'R', 0x13}, {'T', 0x14},
    {'Y', 0x15}, {'U', 0x16}, {'I', 0x17}, {'O', 0x18}, {'P', 0x19}, {VK_OEM_4, 0x1A}, {VK_OEM_6, 0x1B},
    {VK_RETURN, 0x1C}, {VK_CONTROL, 0x1D}, {VK_LCONTROL, 0x1D}, {'A', 0x1E}, {'S', 0x1F}, {'D', 0x20},
    {'F', 0x21}, {'G', 0x22}, {'H', 0x23}, {'J', 0x24}, {'K', 0x25}, {'L', 0x26}, {VK_OEM_1, 0x27},
    {VK_OEM_7, 0x28}, {VK_OEM_3, 0x29}, {VK_SHIFT, 0x2A}, {VK_LSHIFT, 0x2A}, {VK_OEM_5, 0x2B}, {'Z', 0x2C},
    {'X', 0x2D}, {'C', 0x2E}, {'V', 0x2F}, {'B', 0x30}, {'N', 0x31}, {'M', 0x32}, {VK_OEM_COMMA, 0x33},
    {VK_OEM_PERIOD, 0x34}, {VK_OEM_2, 0x35}, {VK_RSHIFT, 0x36}, {VK_MULTIPLY, 0x37}, {VK_MENU, 0x38},
    {VK_LMENU, 0x38}, {VK_SPACE, 0x39}, {VK_CAPITAL, 0x3A}, {VK_F1, 0x3B}, {VK_F1 + 1, 0x3C},
    {VK_F1 + 2, 0x3D}, {VK_F1 + 3, 0x3E}, {VK_F1 + 4, 0x3F}, {VK_F1 + 5, 0x40}, {VK_F1 + 6, 0x41},
    {VK_F1 + 7, 0x42}, {VK_F1 + 8, 0x43}, {VK_F10, 0x44}, {VK_NUMLOCK, 0x45}, {VK_SCROLL, 0x46},
    {VK_NUMPAD0 + 7, 0x47}, {VK_NUMPAD0 + 8, 0x48}, {VK_NUMPAD0 + 9, 0x49}, {VK_SUBTRACT, 0x4A},
    {VK_NUMPAD0 + 4, 0x4B}, {VK_NUMPAD0 + 5, 0x4C}, {VK_NUMPAD0 + 6, 0x4D}, {VK_ADD, 0x4E},
    {VK_NUMPAD0 + 1, 0x4F}, {VK_NUMPAD0 + 2, 0x50}, {VK_NUMPAD0 + 3, 0x51}, {VK_NUMPAD0, 0x52},
    {VK_DECIMAL, 0x53}, {VK_F1 + 10, 0x57}, {VK_F12, 0x58},
    // The extended block shares scan codes with the keypad and the left modifiers.
    {VK_RCONTROL, kExtended | 0x1D}, {VK_DIVIDE, kExtended | 0x35}, {VK_RMENU, kExtended | 0x38},
    {VK_HOME, kExtended | 0x47}, {VK_UP, kExtended | 0x48}, {VK_PRIOR, kExtended | 0x49},
    {VK_LEFT, kExtended | 0x4B}, {VK_RIGHT, kExtended | 0x4D}, {VK_END, kExtended | 0x4F},
    {VK_DOWN, kExtended | 0x50}, {VK_NEXT, kExtended | 0x51}, {VK_INSERT, kExtended | 0x52},
    {VK_DELETE, kExtended | 0x53}, {VK_LWIN, kExtended | 0x5B}, {VK_RWIN, kExtended | 0x5C},
    {VK_APPS, kExtended | 0x5D},
};

// The characters a punctuation key makes without and with Shift.
struct KeyPair {
    UINT virtualKey;
    char plain;
    char shifted;
};

constexpr KeyPair kPunctuation[] = {
    {VK_OEM_1, ';', ':'}, {VK_OEM_PLUS, '=', '+'}, {VK_OEM_COMMA, ',', '<'}, {VK_OEM_MINUS, '-', '_'},
    {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'}, {VK_OEM_3, '`', '~'}, {VK_OEM_4, '[', '{'},
    {VK_OEM_5, '\\', '|'}, {VK_OEM_6, ']', '}'}, {VK_OEM_7, '\'', '"'},
};

// Indexed by digit value, so '1' - '0' = 1 selects '!' and '0' selects ')'.
constexpr char kShiftedDigits[] = ")!@#$%^&*(";

// The same bit-7 held test as the input code, applied to a raw state array.
bool down(const BYTE* state, UINT key)
{
    return (state[key] & 0x80) != 0;
}

} // namespace

UINT keyboard_scan_code(UINT virtualKey)
{
    // A linear search; keys without a row, such as the mouse buttons, give 0.
    for (const KeyScan& entry : kScanCodes) {
        if (entry.virtualKey == virtualKey)
            return entry.scan;
    }
    return 0;
}

UINT keyboard_virtual_key(UINT scanCode)
{
    // Without the flag, 0x1D finds VK_CONTROL; with kExtended | 0x1D it finds VK_RCONTROL. The
    // first matching row wins.
    for (const KeyScan& entry : kScanCodes) {
        if (entry.scan == scanCode)
            return entry.virtualKey;
    }
    return 0;
}

int keyboard_character(UINT virtualKey, const BYTE* state)
{
    // Either the shared byte or a side byte counts, so states filled by either kind of key event
    // work.
    const bool shift = down(state, VK_SHIFT) || down(state, VK_LSHIFT) || down(state, VK_RSHIFT);
    const bool control = down(state, VK_CONTROL) || down(state, VK_LCONTROL) || down(state, VK_RCONTROL);
    const bool alt = down(state, VK_MENU) || down(state, VK_LMENU) || down(state, VK_RMENU);
    // Caps Lock is read from its toggle bit, not from whether the key is held.
    const bool capsLock = (state[VK_CAPITAL] & 0x01) != 0;
    // Control with Alt is AltGr, which the US layout leaves without characters.
    if (control && alt)
        return -1;

    // With Control, letters give 1..26; for example, Ctrl+C gives 3. Otherwise Shift XOR Caps Lock
    // picks the case, so 'A' with both Shift and Caps Lock on gives 'a'.
    if (virtualKey >= 'A' && virtualKey <= 'Z') {
        if (control)
            return int(virtualKey - 'A' + 1);
        return shift != capsLock ? int(virtualKey) : int(virtualKey - 'A' + 'a');
    }
    if (virtualKey >= '0' && virtualKey <= '9') {
        if (control)
            return -1;
        // Top-row digits follow kShiftedDigits when Shift is held; the keypad digits below ignore
        // Shift.
        return shift ? kShiftedDigits[virtualKey - '0'] : int(virtualKey);
    }
    if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD9)
        return control ? -1 : int('0' + (virtualKey - VK_NUMPAD0));
    // Punctuation is looked up in kPunctuation; with Control held, only the three bracket keys
    // make a character.
    for (const KeyPair& pair : kPunctuation) {
        if (pair.virtualKey != virtualKey)
            continue;
        if (control) {
            // The control characters of the bracket keys.
            if (virtualKey == VK_OEM_4)
                return 0x1B;
            if (virtualKey == VK_OEM_5)
                return 0x1C;
            if (virtualKey == VK_OEM_6)
                return 0x1D;
            return -1;
        }
        return shift ? pair.shifted : pair.plain;
    }
    // Enter gives CR, or LF with Control; Backspace gives BS, or DEL with Control; Tab makes
    // nothing with Control.
    switch (virtualKey) {
    case VK_SPACE:
        return ' ';
    case VK_RETURN:
        return control ? '\n' : '\r';
    case VK_BACK:
        return control ? 0x7F : 0x08;
    case VK_TAB:
        return control ? -1 : '\t';
    case VK_ESCAPE:
        return 0x1B;
    case VK_MULTIPLY:
        return '*';
    case VK_ADD:
        return '+';
    case VK_SUBTRACT:
        return '-';
    case VK_DECIMAL:
        return '.';
    case VK_DIVIDE:
        return '/';
    default:
        return -1;
    }
}

int keyboard_plain_character(UINT virtualKey)
{
    BYTE state[256];
    // All keys are up and nothing is toggled, so Caps Lock cannot change the result.
    std::memset(state, 0, sizeof state);
    // Letters skip the lookup so they come back in upper case: 'Q' gives 'Q', although
    // keyboard_character would give 'q'.
    if (virtualKey >= 'A' && virtualKey <= 'Z')
        return int(virtualKey);
    const int character = keyboard_character(virtualKey, state);
    // A result of -1 (no character) is mapped to 0.
    return character < 0 ? 0 : character;
}
