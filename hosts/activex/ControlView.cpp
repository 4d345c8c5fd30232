#include "hosts/activex/ControlView.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/EventType.h"
#include "core/Scene.h"
#include "core/Solid.h"
#include "player/Player.h"
#include "player/Renderer.h"

namespace {

constexpr double kWheelFactorPerUnit = 0.0125;

} // namespace

bool CControlView::RunEventScript(int eventType, int x, int y)
{
    std::string script;
    CSolid* picked = m_renderer->Pick(x, y);
    if (picked && picked->GetEventCount() > 0)
        script = picked->GetMouseEventScript(eventType, x, y);
    else if (m_scene && m_player)
        script = m_scene->GetMouseEventScript(eventType, x, y);
    if (script.empty() || !m_player)
        return false;
    m_player->ExecScript(script);
    return true;
}

bool CControlView::OnMButtonDown(int x, int y)
{
    if (m_renderer && m_window.window)
        RunEventScript(EVENT_MIDDLE_CLICK_DOWN, x, y);
    return false;
}

bool CControlView::OnMButtonUp(int x, int y)
{
    if (m_renderer && m_window.window)
        RunEventScript(EVENT_MIDDLE_CLICK_UP, x, y);
    return false;
}

bool CControlView::OnRButtonUp(int x, int y)
{
    if (!m_renderer || !m_window.window)
        return false;
    return RunEventScript(EVENT_RIGHT_CLICK_UP, x, y);
}

bool CControlView::OnMouseWheel(int x, int y, int delta)
{
    if (!m_renderer || !m_window.window)
        return false;
    bool inside = x >= 1 && y >= 1 && std::int64_t(x) < std::int64_t(m_window.width) &&
                  std::int64_t(y) < std::int64_t(m_window.height);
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
    RunEventScript(EVENT_MOUSE_WHEEL, x, y);
    return false;
}
