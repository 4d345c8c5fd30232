#pragma once

#include <string>
#include <vector>

#include "player/Renderer.h"
#include "player/View.h"

// A renderer without graphics.
class FakeRenderer : public CRenderer {
public:
    void UpdateProjection() override { ++projections; }
    int projections = 0;
};

// A view without a window: records timers and cursors, runs on a clock the test sets.
class FakeView : public CView {
public:
    bool CreateContextMenu() override { return true; }
    bool ShowContextMenu(int, int) override { return true; }
    bool Paint() override
    {
        ++paints;
        return true;
    }
    void SetFocus(const WindowRecord& r) override { focus = r; }
    WindowRecord GetFocus() override { return focus; }
    std::uint32_t GetTimeMs() override { return now; }
    void KillTimer(int id) override { log.push_back("kill " + std::to_string(id)); }
    void ReleaseCapture() override { log.push_back("release"); }
    void SetCapture() override { log.push_back("capture"); }
    void SetTimer(int id, int period) override { log.push_back("set " + std::to_string(id) + "/" + std::to_string(period)); }
    void SetCursor(int kind) override { log.push_back("cursor " + std::to_string(kind)); }
    void SetWindow(const WindowRecord* r) override
    {
        if (r)
            m_window = *r;
    }

    std::vector<std::string> log;
    WindowRecord focus;
    std::uint32_t now = 0;
    int paints = 0;
};
