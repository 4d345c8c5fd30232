#pragma once

#include "geometry/model/AnimationCommand.h"

// SPIN: a turn about a fixed axis, by a whole number of degrees over the command's frames.
class CSpinCommand : public CAnimationCommand {
public:
    CSpinCommand(int start, int end, CAnimationCommand* previous);

    int Evaluate(int frame, float* matrix) const override;

    // The file's axis value (1, -1, 2, -2, 3, -3) to the internal code 0 to 5; others give 0.
    static int AxisCodeFromFile(int fileAxis);

    int m_axis = 0;  // internal axis code
    int m_angle = 0; // degrees
};
