/*
 * SPIN evaluation: a rotation matrix about one of six signed axes, by the command's angle times
 * its progress.
 */
#include "geometry/model/SpinCommand.h"

#include <cmath>

CSpinCommand::CSpinCommand(int start, int end, CAnimationCommand* previous)
    : CAnimationCommand(SPIN, start, end, previous)
{
}

// File axes 1, 2 and 3 map to even codes and their negatives to odd codes; any other value falls
// back to code 0.
int CSpinCommand::AxisCodeFromFile(int fileAxis)
{
    switch (fileAxis) {
    case 1: return 0;
    case -1: return 1;
    case 2: return 2;
    case -2: return 3;
    case 3: return 4;
    case -3: return 5;
    default: return 0;
    }
}

int CSpinCommand::Evaluate(int frame, float* m) const
{
    SetIdentity(m);
    if (!IsActive(frame))
        return 0;
    // Code 0 is the negative x axis: file axis 1 turns about -x, file axis -1 about +x, and so on.
    static const float axes[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    const float* a = axes[m_axis >= 0 && m_axis < 6 ? m_axis : 0];
    const double x = a[0], y = a[1], z = a[2];
    // Degrees to radians; halfway through a 90 degree spin, theta is pi/4.
    const double theta = Progress(frame) * m_angle * 0.017453292519943295;
    const double c = std::cos(theta), s = std::sin(theta), t = 1.0 - c;
    // The axis-angle rotation formula fills the upper-left 3x3 of the identity set above.
    m[0] = float(c + t * x * x);
    m[1] = float(t * x * y - s * z);
    m[2] = float(t * x * z + s * y);
    m[4] = float(t * x * y + s * z);
    m[5] = float(c + t * y * y);
    m[6] = float(t * y * z - s * x);
    m[8] = float(t * x * z - s * y);
    m[9] = float(t * y * z + s * x);
    m[10] = float(c + t * z * z);
    return 1;
}
