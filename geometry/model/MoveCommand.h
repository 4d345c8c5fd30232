#pragma once

#include <vector>

#include "math/Point.h"
#include "geometry/model/AnimationCommand.h"

// MOVE: a translation along a list of points, stepped (mode 1) or interpolated.
class CMoveCommand : public CAnimationCommand {
public:
    CMoveCommand(int start, int end, CAnimationCommand* previous);

    int Evaluate(int frame, float* matrix) const override;

    int m_count = 0;
    int m_mode = 0;
    std::vector<Point> m_points;
};
