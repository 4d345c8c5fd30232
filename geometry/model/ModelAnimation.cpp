#include "geometry/model/ModelAnimation.h"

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

namespace {

// out = a . b, (r, c) being the sum over k of a(r, k) b(k, c); out may be a or b.
void multiply(const float* a, const float* b, float* out)
{
    float r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k)
                s += a[4 * i + k] * b[4 * k + j];
            r[4 * i + j] = s;
        }
    std::copy(r, r + 16, out);
}

} // namespace

void CModelAnimation::FrameMatrix(int frame, float* matrix) const
{
    CAnimationCommand::SetIdentity(matrix);
    float step[16];
    for (const CAnimationCommand* c = m_first; c; c = c->GetNext()) {
        if (!c->IsActive(frame) || !c->Evaluate(frame, step))
            continue;
        if (c->GetType() == CAnimationCommand::SPIN)
            multiply(step, matrix, matrix);
        else
            multiply(matrix, step, matrix);
    }
}

int CModelAnimation::NextFrame(float* matrix)
{
    FrameMatrix(m_currentFrame, matrix);
    ++m_currentFrame;
    if (m_currentFrame >= m_frameCount)
        m_currentFrame = 0;
    return 1;
}
