#include "player/KeyCharacter.h"

#include <cstdint>

int key_character(WPARAM virtualKey, LPARAM lParam)
{
    BYTE state[256] = {};
    GetKeyboardState(state);
    WORD character = 0;
    UINT scanCode = UINT((std::uintptr_t(lParam) >> 16) & 0xff);
    // Asked twice: a dead key leaves its state in the first answer.
    ToAscii(UINT(virtualKey), scanCode, state, &character, 0);
    int made = ToAscii(UINT(virtualKey), scanCode, state, &character, 0);
    return made > 0 ? int(character) : -1;
}
