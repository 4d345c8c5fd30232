#include "geometry/model/MoveCommand.h"

#include <algorithm>

CMoveCommand::CMoveCommand(int start, int end, CAnimationCommand* previous)
    : CAnimationCommand(MOVE, start, end, previous)
{
}

int CMoveCommand::Evaluate(int frame, float* m) const
{
    SetIdentity(m);
    if (!IsActive(frame))
        return 0;
    const int count = int(std::min<std::size_t>(m_points.size(), std::size_t(std::max(m_count, 0))));
    if (count == 0)
        return 1; // nothing to move along: the identity
    Point at = m_points[0];
    if (count > 1) {
        // Through every point in turn: segment i runs over its own share of the frames.
        const double d = Progress(frame) * (count - 1);
        const int i = std::min(int(d), count - 2);
        const double u = d - i;
        const Point& a = m_points[std::size_t(i)];
        const Point& b = m_points[std::size_t(i) + 1];
        if (m_mode == 1)
            at = u < 0.5 ? a : b;
        else
            at = Point(float(a.x + u * (b.x - a.x)), float(a.y + u * (b.y - a.y)), float(a.z + u * (b.z - a.z)));
    }
    m[12] = at.x;
    m[13] = at.y;
    m[14] = at.z;
    return 1;
}
