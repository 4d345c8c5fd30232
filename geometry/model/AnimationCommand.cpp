/*
 * Base animation command: links itself after its predecessor and reports activity and progress
 * over its frame range.
 */
#include "geometry/model/AnimationCommand.h"

#include <algorithm>
#include <cstdint>

CAnimationCommand::CAnimationCommand(int type, int start, int end, CAnimationCommand* previous)
    : m_type(type), m_start(start), m_end(end), m_previous(previous)
{
    // Fills the previous command's forward link so the chain can be walked from its head.
    if (previous)
        previous->m_next = this;
}

CAnimationCommand::~CAnimationCommand() = default;

int CAnimationCommand::Evaluate(int frame, float* matrix) const
{
    SetIdentity(matrix);
    return IsActive(frame) ? 1 : 0;
}

double CAnimationCommand::Progress(int frame) const
{
    // 64-bit: start and end come from the file and may be far apart.
    const std::int64_t span = std::int64_t(m_end) - m_start - 1;
    if (span <= 0)
        return 1.0;
    return std::clamp(double(std::int64_t(frame) - m_start) / double(span), 0.0, 1.0);
}

void CAnimationCommand::SetIdentity(float* matrix)
{
    // Indices 0, 5, 10 and 15 are the diagonal of the 4x4 matrix.
    for (int i = 0; i < 16; ++i)
        matrix[i] = i % 5 == 0 ? 1.0f : 0.0f;
}
