#include "geometry/model/FogCommand.h"

CFogCommand::CFogCommand(int start, int end, CAnimationCommand* previous)
    : CAnimationCommand(FOGA, start, end, previous)
{
}

int CFogCommand::Evaluate(int, float*) const
{
    // Fog values never become a transform; the matrix is left as it is.
    return 0;
}
