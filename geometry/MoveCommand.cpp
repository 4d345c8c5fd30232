#include "geometry/MoveCommand.h"

CMoveCommand::CMoveCommand(int start, int end, CAnimationCommand* previous)
    : CAnimationCommand(MOVE, start, end, previous)
{
}
