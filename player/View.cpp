#include "player/View.h"

#include "player/Player.h"
#include "player/Renderer.h"

namespace {
constexpr int TIMER_ANIMATION = 1;
constexpr int TIMER_SPIN = 3;
constexpr int TIMER_PERIOD_MS = 20;
} // namespace

CView::CView() = default;

CView::~CView() = default;

void CView::SetRenderer(std::unique_ptr<CRenderer> renderer)
{
    m_renderer = std::move(renderer);
}

bool CView::InitRenderer()
{
    if (!m_renderer || !m_player)
        return false;
    m_renderer->SetFrameRate(m_player->GetFramesPerSecond());
    m_renderer->SetPlayer(m_player);
    return true;
}

void CView::SetAnimation(bool on)
{
    if (m_renderer) {
        m_renderer->SetAnimation(on);
        if (m_animation)
            KillTimer(TIMER_ANIMATION);
        if (on)
            SetTimer(TIMER_ANIMATION, TIMER_PERIOD_MS);
        if (m_examiner) {
            KillTimer(TIMER_SPIN);
            m_renderer->SetSpin(0.0f, 0.0f);
        }
    }
    m_animation = on;
}

void CView::SetExaminer(bool on)
{
    m_examiner = on;
}
