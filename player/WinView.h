#pragma once

#include "platform/win32/Win32Types.h"
#include "player/View.h"

// The view on a Win32 window: painting, focus, capture, window timers, cursors, the millisecond
// clock, the OpenGL renderer on the window and the context menu (menu resource 202).
class CWinView : public CView {
public:
    CWinView();
    ~CWinView() override;

    bool CreateContextMenu() override;
    bool ShowContextMenu(int x, int y) override;
    bool InitRenderer() override;
    bool Paint() override;
    void SetFocus(const WindowRecord& record) override;
    WindowRecord GetFocus() override;
    std::uint32_t GetTimeMs() override;
    void KillTimer(int id) override;
    void ReleaseCapture() override;
    void SetCapture() override;
    void SetTimer(int id, int periodMs) override;
    void SetCursor(int kind) override;
    void SetAnimation(bool on) override;
    void SetExaminer(bool on) override;
    void SetWindow(const WindowRecord* record) override;

    void SetModuleInstance(HINSTANCE module) { m_moduleInstance = module; }
    HMENU GetPopupMenu() const { return m_popupMenu; }

private:
    HWND Window() const { return static_cast<HWND>(m_window.window); }
    void CheckCommand(unsigned command, bool checked);

    HINSTANCE m_moduleInstance = nullptr;
    HMENU m_menu = nullptr;
    HMENU m_popupMenu = nullptr;
    HCURSOR m_handCursor = nullptr;
    HCURSOR m_busyCursor = nullptr;
};
