#pragma once

#include "geometry/model/AnimationCommand.h"

// FOGA: two values; it never contributes a transform.
class CFogCommand : public CAnimationCommand {
public:
    CFogCommand(int start, int end, CAnimationCommand* previous);

    int Evaluate(int frame, float* matrix) const override;

    float m_values[2] = {0.0f, 1.0f};
};
