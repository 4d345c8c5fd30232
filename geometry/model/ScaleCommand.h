#pragma once

#include "geometry/model/AnimationCommand.h"

// SCAL: a scaling from a start to an end scale per axis.
class CScaleCommand : public CAnimationCommand {
public:
    CScaleCommand(int start, int end, CAnimationCommand* previous);

    int Evaluate(int frame, float* matrix) const override;

    float m_from[3] = {0.01f, 0.01f, 0.01f};
    float m_to[3] = {1.0f, 1.0f, 1.0f};
};
