#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/solids/SolidRef.h"
#include "player/WindowRecord.h"

class CPlayer;
class CRenderer;
class CScene;
class CSceneObject;
class CSolid;

// Stands between the host window, the player and the renderer. Everything that needs the window
// system is a pure virtual operation of the Windows view.
class CView {
public:
    CView();
    CView(const CView&) = delete;
    CView& operator=(const CView&) = delete;
    virtual ~CView();

    virtual bool CreateContextMenu() = 0;
    // Shows the context menu at the window position and runs the chosen command.
    virtual bool ShowContextMenu(int x, int y) = 0;
    virtual bool InitRenderer();
    // Draws one frame now.
    virtual bool Paint() = 0;
    virtual void SetFocus(const WindowRecord& record) = 0;
    virtual WindowRecord GetFocus() = 0;
    virtual std::uint32_t GetTimeMs() = 0;
    virtual void KillTimer(int id) = 0;
    virtual void ReleaseCapture() = 0;
    virtual void SetCapture() = 0;
    // A repeating window timer whose ticks reach OnTimer (id).
    virtual void SetTimer(int id, int periodMs) = 0;
    // 1 hand, 2 busy, anything else the arrow.
    virtual void SetCursor(int kind) = 0;
    virtual void SetAnimation(bool on);
    virtual void SetExaminer(bool on);
    virtual void SetWindow(const WindowRecord* record) = 0;

    // Deletes the renderer after it released its drawables.
    bool ReleaseRenderer();
    bool DisplaySolid();
    bool DisplayWireframe();
    // Hands the scene to the renderer and draws the first frame.
    bool ShowScene();
    // Draws one frame and keeps the statistics line.
    bool RenderFrame();
    // Window positions in pixels from the window's top-left corner.
    bool OnLButtonDown(int x, int y);
    bool OnLButtonUp(int x, int y);
    bool OnMouseMove(int x, int y, bool leftButton, bool shift, bool control);
    bool OnTimer(int id);
    // The scene is being emptied: forget every solid. (A solid removed on its own is let go of
    // as it goes: the view and the renderer are among its observers.)
    void ForgetAllSolids();
    // "Drawing %d triangles, %d triangles/s,  %.2f frames/s" (or the K form above 1000 triangles).
    static std::string FormatStatistics(int triangles, float fps);

    CRenderer* GetRenderer() const { return m_renderer.get(); }
    bool GetAnimation() const { return m_animation; }
    bool GetExaminer() const { return m_examiner; }
    void SetPlayer(CPlayer* player) { m_player = player; }
    CPlayer* GetPlayer() const { return m_player; }
    void SetScene(CScene* scene) { m_scene = scene; }
    CScene* GetScene() const { return m_scene; }
    WindowRecord* GetWindowRecord() { return &m_window; }

    // The smallest zoom the examiner allows (Shift-drag and the control's wheel).
    static constexpr float kMinimumZoom = 1e-6f;

    // Installs the renderer (the Windows view makes it for its window).
    void SetRenderer(std::unique_ptr<CRenderer> renderer);

protected:
    // 0 < x < width and 0 < y < height.
    bool IsInside(int x, int y) const;
    // Runs the picked solid's script for the event, else the scene's; true when that script was
    // not empty.
    bool RunClickScripts(int eventType, int x, int y);

    std::unique_ptr<CRenderer> m_renderer;
    bool m_animation = true;
    CPlayer* m_player = nullptr;
    CSolidRef<CSolid> m_hoveredObject; // the solid under the mouse at its last move
    bool m_examiner = false;
    bool m_dragging = false;
    std::int32_t m_frameCount = 0;
    std::int32_t m_triangleCount = 0;
    CScene* m_scene = nullptr;
    float m_drawTime = 0.0f;
    std::int32_t m_previousX = 0;
    std::int32_t m_previousY = 0;
    std::int32_t m_lastX = -1;
    std::int32_t m_lastY = -1;
    WindowRecord m_window;
    WindowRecord m_savedFocus;
};
