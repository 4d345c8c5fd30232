#include "hosts/activex/ControlView.h"

#include <cmath>
#include <limits>

#include "core/events/EventType.h"
#include "player/Player.h"
#include "player/Renderer.h"

namespace {

constexpr double kWheelFactorPerUnit = 0.0125;

} // namespace

bool CControlView::OnMButtonDown(int x, int y)
{
    if (m_renderer && m_window.window)
        RunClickScripts(EVENT_MIDDLE_CLICK_DOWN, x, y);
    return false;
}

bool CControlView::OnMButtonUp(int x, int y)
{
    if (m_renderer && m_window.window)
        RunClickScripts(EVENT_MIDDLE_CLICK_UP, x, y);
    return false;
}

bool CControlView::OnRButtonUp(int x, int y)
{
    if (!m_renderer || !m_window.window)
        return false;
    return RunClickScripts(EVENT_RIGHT_CLICK_UP, x, y);
}

bool CControlView::OnMouseWheel(int x, int y, int delta)
{
    if (!m_renderer || !m_window.window)
        return false;
    const bool inside = IsInside(x, y);
    if (GetExaminer() && inside && delta != 0) {
        double zoom = m_renderer->GetZoom();
        if (delta > 0)
            zoom /= double(delta) * kWheelFactorPerUnit;
        else
            zoom *= double(-delta) * kWheelFactorPerUnit;
        // Held to the Shift-drag floor: a zoom of 0 or less (or one that is no number) would turn
        // the scene inside out or lose it for good.
        if (!(zoom > double(kMinimumZoom)))
            zoom = kMinimumZoom;
        if (zoom > double(std::numeric_limits<float>::max()))
            zoom = std::numeric_limits<float>::max();
        m_renderer->SetZoom(float(zoom));
        Paint();
    }
    RunClickScripts(EVENT_MOUSE_WHEEL, x, y);
    return false;
}
