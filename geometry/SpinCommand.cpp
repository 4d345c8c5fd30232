#include "geometry/SpinCommand.h"

CSpinCommand::CSpinCommand(int start, int end, CAnimationCommand* previous)
    : CAnimationCommand(SPIN, start, end, previous)
{
}

int CSpinCommand::AxisCodeFromFile(int fileAxis)
{
    switch (fileAxis) {
    case 1: return 0;
    case -1: return 1;
    case 2: return 2;
    case -2: return 3;
    case 3: return 4;
    case -3: return 5;
    default: return 0;
    }
}
