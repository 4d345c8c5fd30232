#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/particles/ParticleEmitter.h"
#include "core/Scene.h"
#include "core/solids/Solid.h"
#include "player/ParticleRendererBase.h"
#include "player/Renderer.h"
#include "player/View.h"

// A particle renderer without graphics that only reports a triangle count.
class FakeParticleRenderer : public CParticleRendererBase {
public:
    void Clear() override {}
    void Draw() override {}
    void Add(std::unique_ptr<CParticleEmitter>) override {}
    bool Contains(const CParticleEmitter*) const override { return false; }
    void Update(std::uint32_t) override {}
    // Returns whatever the test stored in `triangles`, so the renderer sees any triangle count the
    // test chooses.
    int GetTriangleCount() const override { return triangles; }
    int triangles = 0;
};

// A renderer without graphics: frames advance a clock the test owns, picking answers from a map of
// window points.
class FakeRenderer : public CRenderer {
public:
    FakeRenderer()
    {
        auto p = std::make_unique<FakeParticleRenderer>();
        // The raw pointer is kept before ownership moves into the base class's member, so tests
        // can still reach the fake.
        particles = p.get();
        m_particleRenderer = std::move(p);
    }
    void AttachFog(CSceneSetting*) override {}
    int DrawFrame() override
    {
        ++frames;
        // Time passes only when frames are drawn: with `drawMs` 16 and `*clock` 100, one frame
        // leaves it at 116, and the scene is rebuilt for that time.
        if (clock)
            *clock += drawMs;
        // Without a clock, the scene is rebuilt at time 0.
        if (m_scene)
            RebuildScene(clock ? *clock : 0);
        return 0;
    }
    void ClearFrame() override {}
    int SetViewportOrigin(int, int) override { return 0; }
    int SetViewportSize(int, int) override { return 0; }
    void UpdateProjection() override { ++projections; }
    CDrawable* CreateCubeDrawable(CGeom*) override { return nullptr; }
    CDrawable* CreateBlockDrawable(CGeom*) override { return nullptr; }
    CDrawable* CreateTextDrawable(CGeom*) override { return nullptr; }
    CDrawable* CreatePlanDrawable(CGeom*) override { return nullptr; }
    CDrawable* CreateModelDrawable(CGeom*) override { return nullptr; }
    CDrawable* CreateSphereDrawable(CGeom*) override { return nullptr; }
    CDrawable* CreateCylinderDrawable(CGeom*) override { return nullptr; }
    CDrawable* CreateConeDrawable(CGeom*) override { return nullptr; }
    CQEMReader* GetSolidModel(CSolid*) override { return nullptr; }
    CSolid* Pick(int x, int y) override
    {
        // Only an exact window point in the map hits; any other point picks nothing.
        auto it = pickMap.find({x, y});
        return it == pickMap.end() ? nullptr : it->second;
    }

    FakeParticleRenderer* particles = nullptr;
    std::map<std::pair<int, int>, CSolid*> pickMap;
    std::uint32_t* clock = nullptr;
    std::uint32_t drawMs = 0;
    int frames = 0;
    int projections = 0;
};

// A view without a window: records timers, focus, capture and cursors; runs on a clock the test sets.
class FakeView : public CView {
public:
    FakeView()
    {
        // The window record points at the view itself, which is what `SetFocus` checks to log
        // "focus view".
        m_window.window = this;
        // Gives a fixed 200 by 100 window until a test passes another record through `SetWindow`.
        m_window.width = 200;
        m_window.height = 100;
    }
    bool CreateContextMenu() override { return true; }
    bool ShowContextMenu(int, int) override { return true; }
    bool Paint() override
    {
        ++paints;
        // Each paint is counted before the frame is rendered, even if rendering then fails.
        return RenderFrame();
    }
    void SetFocus(const WindowRecord& r) override { log.push_back(r.window ? "focus view" : "focus other"); }
    // Always reports an empty record, so focus never appears to be on the view.
    WindowRecord GetFocus() override { return WindowRecord(); }
    std::uint32_t GetTimeMs() override { return now; }
    void KillTimer(int id) override { log.push_back("kill " + std::to_string(id)); }
    void ReleaseCapture() override { log.push_back("release"); }
    void SetCapture() override { log.push_back("capture"); }
    // Logged as "set ID/PERIOD", for example "set 3/50".
    void SetTimer(int id, int period) override { log.push_back("set " + std::to_string(id) + "/" + std::to_string(period)); }
    void SetCursor(int kind) override { log.push_back("cursor " + std::to_string(kind)); }
    void SetWindow(const WindowRecord* r) override
    {
        // A null record is ignored and the current window stays.
        if (r)
            m_window = *r;
    }

    // Installs a fake renderer drawing on this view's clock.
    FakeRenderer* InstallRenderer(std::uint32_t drawMs = 0)
    {
        auto r = std::make_unique<FakeRenderer>();
        // Ties the renderer to this view's `now`, so frames and the view's time move together.
        r->clock = &now;
        r->drawMs = drawMs;
        FakeRenderer* raw = r.get();
        SetRenderer(std::move(r));
        return raw;
    }

    std::vector<std::string> log;
    std::uint32_t now = 0;
    int paints = 0;
};
