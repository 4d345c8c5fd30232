#include "geometry/ModelAnimation.h"

#include <algorithm>
#include <climits>
#include <cstdint>

CModelAnimation::CModelAnimation() = default;

CModelAnimation::~CModelAnimation() = default;

void CModelAnimation::SetTiming(int frameCount, int rate)
{
    m_frameCount = frameCount;
    m_rate = rate;
    // 64-bit product: frame counts near the int limit must not overflow.
    std::int64_t ms = rate > 0 ? std::int64_t(frameCount) * 1000 / rate : 0;
    m_duration = int(std::clamp<std::int64_t>(ms, INT_MIN, INT_MAX));
}

void CModelAnimation::AddCommand(std::unique_ptr<CAnimationCommand> command)
{
    if (!m_first)
        m_first = command.get();
    m_commands.push_back(std::move(command));
}
