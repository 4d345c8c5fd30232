#include "player/View.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "core/events/EventType.h"
#include "core/Scene.h"
#include "core/solids/Solid.h"
#include "core/events/TimerEvent.h"
#include "math/NumberText.h"
#include "player/Player.h"
#include "player/Renderer.h"

namespace {

constexpr int TIMER_ANIMATION = 1;
constexpr int TIMER_LOADING = 2;
constexpr int TIMER_SPIN = 3;
constexpr int TIMER_PERIOD_MS = 20;

// "%4d": right-aligned in four places.
std::string pad4(long long v)
{
    std::string s = text_format_d(v);
    if (s.size() < 4)
        s.insert(0, 4 - s.size(), ' ');
    return s;
}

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

bool CView::ReleaseRenderer()
{
    if (!m_renderer)
        return false;
    m_renderer->ReleaseDrawables();
    m_renderer.reset();
    if (m_animation) {
        KillTimer(TIMER_ANIMATION);
        m_animation = false;
    }
    return true;
}

bool CView::DisplaySolid()
{
    if (!m_renderer)
        return false;
    m_renderer->SetSolid(true);
    RenderFrame();
    return true;
}

bool CView::DisplayWireframe()
{
    if (!m_renderer)
        return false;
    m_renderer->SetSolid(false);
    RenderFrame();
    return true;
}

bool CView::ShowScene()
{
    if (!m_scene || !m_renderer || !m_player)
        return false;
    m_hoveredObject = nullptr;
    m_renderer->SetBackColor(m_player->GetBackColor());
    m_renderer->AttachScene(m_scene);
    m_renderer->SetAnimation(m_animation);
    if (!m_scene->IsLoaded())
        SetTimer(TIMER_LOADING, TIMER_PERIOD_MS);
    Paint();
    return true;
}

std::string CView::FormatStatistics(int triangles, float fps)
{
    std::string line = "Drawing ";
    if (triangles > 1000) {
        line += pad4(triangles / 1000);
        line += "K triangles, ";
        line += pad4((long long)(double(triangles) * fps * 0.001));
        line += "K triangles/s,  ";
    } else {
        line += text_format_d(triangles);
        line += " triangles, ";
        line += text_format_d((long long)(double(triangles) * fps));
        line += " triangles/s,  ";
    }
    line += text_format_fixed(fps, 2);
    line += " frames/s";
    return line;
}

bool CView::RenderFrame()
{
    if (!m_renderer || !m_player)
        return false;
    std::uint32_t t0 = GetTimeMs();
    m_renderer->SetBackColor(m_player->GetBackColor());
    try {
        m_renderer->DrawFrame();
    } catch (const std::bad_alloc&) {
        // What could not get memory (a shape built on first use, a body, a frame's arrays) is
        // left undone, and the player says so; the frame shown stays.
        m_player->ReportOutOfMemory("the memory ran out while a frame was drawn");
        return false;
    }
    if (m_player->GetShowStats()) {
        std::uint32_t t1 = GetTimeMs();
        if (m_frameCount > 100) {
            m_frameCount = 0;
            m_drawTime = 0.0f;
        }
        m_triangleCount = m_renderer->GetTriangleCount();
        ++m_frameCount;
        // A frame drawn faster than the clock's resolution counts as 1 ms, so the rate stays
        // finite and does not grow with the number of such frames in the window.
        m_drawTime += float(std::max<std::uint32_t>(t1 - t0, 1));
        float fps = float(m_frameCount) * 1000.0f / m_drawTime;
        m_player->SetMeasuredFramesPerSecond(fps);
        m_player->ShowStatus(FormatStatistics(m_triangleCount, fps));
        return true;
    }
    if (!m_examiner && !m_player->GetHref().empty())
        m_player->ShowStatus(m_player->GetHref());
    return true;
}

bool CView::IsInside(int x, int y) const
{
    return x > 0 && y > 0 && std::int64_t(x) < std::int64_t(m_window.width) &&
           std::int64_t(y) < std::int64_t(m_window.height);
}

bool CView::RunClickScripts(int eventType, int x, int y)
{
    std::string script;
    CSolid* picked = m_renderer->Pick(x, y);
    if (picked && picked->GetEventCount() > 0)
        script = picked->GetMouseEventScript(eventType, x, y);
    else if (m_scene)
        script = m_scene->GetMouseEventScript(eventType, x, y);
    if (!m_player)
        return false;
    // The text goes to the page as it is; the host leaves an empty one unrun.
    m_player->ExecScript(script);
    return !script.empty();
}

bool CView::OnLButtonDown(int x, int y)
{
    if (!m_renderer || !m_player)
        return false;
    if (IsInside(x, y)) {
        if (m_examiner) {
            m_dragging = true;
            m_lastX = m_previousX = x;
            m_lastY = m_previousY = y;
        } else {
            m_player->OpenLink(m_player->GetHref());
        }
    }
    RunClickScripts(EVENT_LEFT_CLICK_DOWN, x, y);
    return true;
}

bool CView::OnLButtonUp(int x, int y)
{
    if (!m_renderer || !m_window.window || !m_player)
        return false;
    if (m_examiner && m_dragging) {
        int dx = m_previousX - x, dy = m_previousY - y;
        if (std::abs(dx) <= 1 && std::abs(dy) <= 1) {
            m_renderer->SetSpin(0.0f, 0.0f);
            KillTimer(TIMER_SPIN);
        } else {
            m_renderer->SetSpin(float(dy) * 0.4f, float(dx) * 0.4f);
            SetTimer(TIMER_SPIN, TIMER_PERIOD_MS);
        }
    }
    if (!IsInside(x, y)) {
        SetFocus(m_savedFocus);
        ReleaseCapture();
    }
    m_dragging = false;
    RunClickScripts(EVENT_LEFT_CLICK_UP, x, y);
    return true;
}

bool CView::OnMouseMove(int x, int y, bool leftButton, bool shift, bool control)
{
    if (!m_renderer || !m_window.window || !m_scene || !m_player)
        return false;
    if (m_examiner && m_dragging) {
        if (shift) {
            if (y != m_lastY) {
                float zoom = m_renderer->GetZoom() + float(y - m_lastY) * 0.03f;
                if (zoom <= 0.0f)
                    zoom = kMinimumZoom;
                m_renderer->SetZoom(zoom);
            }
        } else if (!control) {
            m_renderer->SetSpin(float(m_lastY - y) * 0.4f, float(m_lastX - x) * 0.4f);
            Paint();
            m_renderer->SetSpin(0.0f, 0.0f);
        }
    }
    bool inside = IsInside(x, y);
    if (inside && !IsInside(m_lastX, m_lastY) && !leftButton) {
        m_savedFocus = GetFocus();
        SetFocus(m_window);
        SetCapture();
    } else if (!inside && !leftButton) {
        SetFocus(m_savedFocus);
        ReleaseCapture();
    }
    if (inside && m_scene->HasUserEvents()) {
        CSolid* picked = m_renderer->Pick(x, y);
        std::string script;
        CSolid* hovered = m_hoveredObject;
        if (picked && picked->GetEventCount() > 0) {
            script += picked->GetMouseEventScript(EVENT_MOUSE_MOVE, x, y);
            if (picked != hovered) {
                if (hovered)
                    script += hovered->GetMouseEventScript(EVENT_MOUSE_OUT, x, y);
                script += picked->GetMouseEventScript(EVENT_MOUSE_OVER, x, y);
                SetCursor(1);
            }
        } else {
            if (hovered) {
                script += hovered->GetMouseEventScript(EVENT_MOUSE_OUT, x, y);
                SetCursor(0);
            }
            script += m_scene->GetMouseEventScript(EVENT_MOUSE_MOVE, x, y);
        }
        if (!script.empty()) {
            m_player->ExecScript(script);
            Paint();
        }
        m_hoveredObject = picked;
    }
    m_previousX = m_lastX;
    m_previousY = m_lastY;
    m_lastX = x;
    m_lastY = y;
    return false;
}

bool CView::OnTimer(int id)
{
    if (!m_renderer || !m_window.window)
        return false;
    if (m_scene && m_player) {
        std::string pending = m_player->GetPendingScript();
        m_player->ExecScript(pending);
        m_player->ClearPendingScript();
        std::int32_t now = m_scene->GetTime();
        for (int i = 0; i < m_scene->GetTimerEventCount(); ++i) {
            CTimerEvent* e = m_scene->GetTimerEvent(i);
            if (!e || !(e->GetEvery() > 0.0f) || e->GetIntervalTimerId() != -1 || e->GetAt() > float(now))
                continue;
            const CSceneElement* owner = e->GetOwner();
            std::string call =
                CEventTarget::FormatScriptCall({e->GetHandler(), owner ? owner->GetName() : "", e->GetName()});
            e->SetIntervalTimerId(m_player->SetInterval(call, e->GetEvery()));
        }
    }
    if (m_animation) {
        if (id == TIMER_ANIMATION)
            return Paint();
        return false;
    }
    return Paint();
}

void CView::ForgetAllSolids()
{
    m_hoveredObject = nullptr;
    if (m_renderer)
        m_renderer->ForgetAllSolids();
}
