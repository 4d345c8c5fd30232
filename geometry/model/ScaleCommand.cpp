/*
 * SCAL evaluation: a diagonal scale matrix blended linearly from m_from to m_to over the active
 * frames.
 */
#include "geometry/model/ScaleCommand.h"

CScaleCommand::CScaleCommand(int start, int end, CAnimationCommand* previous)
    : CAnimationCommand(SCAL, start, end, previous)
{
}

int CScaleCommand::Evaluate(int frame, float* m) const
{
    SetIdentity(m);
    if (!IsActive(frame))
        return 0;
    const double u = Progress(frame);
    // Entries 0, 5 and 10 are the diagonal; halfway from 0.01 to 1 gives 0.505.
    for (int k = 0; k < 3; ++k)
        m[5 * k] = float(m_from[k] + u * (m_to[k] - m_from[k]));
    return 1;
}
