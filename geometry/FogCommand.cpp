#include "geometry/FogCommand.h"

CFogCommand::CFogCommand(int start, int end, CAnimationCommand* previous)
    : CAnimationCommand(FOGA, start, end, previous)
{
}
