#include "geometry/ScaleCommand.h"

CScaleCommand::CScaleCommand(int start, int end, CAnimationCommand* previous)
    : CAnimationCommand(SCAL, start, end, previous)
{
}
