#include "player/WinView.h"

#include "platform/win32/Win32.h"
#include "player/Player.h"
#include "player/Renderer.h"
#include "player/ViewMenu.h"
#include "player/WindowRendererFactory.h"

CWinView::CWinView()
{
    m_handCursor = LoadCursor(nullptr, IDC_HAND);
    if (!m_handCursor)
        m_handCursor = LoadCursor(nullptr, IDC_CROSS);
    m_busyCursor = LoadCursor(nullptr, IDC_APPSTARTING);
}

CWinView::~CWinView()
{
    if (m_renderer)
        ReleaseRenderer();
    if (m_menu)
        DestroyMenu(m_menu);
}

bool CWinView::CreateContextMenu()
{
    if (!m_moduleInstance)
        return false;
    if (m_menu)
        DestroyMenu(m_menu);
    m_menu = LoadMenu(m_moduleInstance, MAKEINTRESOURCE(VIEW_MENU_ID));
    m_popupMenu = m_menu ? GetSubMenu(m_menu, 0) : nullptr;
    return m_popupMenu != nullptr;
}

bool CWinView::ShowContextMenu(int x, int y)
{
    if (!m_player || !m_player->GetContextMenu() || !m_window.window)
        return false;
    if (!m_popupMenu)
        return true;
    POINT p{x, y};
    ClientToScreen(Window(), &p);
    UINT command = UINT(TrackPopupMenu(m_popupMenu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, p.x, p.y, 0,
                                       Window(), nullptr));
    switch (command) {
    case CMD_WIREFRAME:
        DisplayWireframe();
        CheckCommand(CMD_WIREFRAME, true);
        CheckCommand(CMD_SOLID, false);
        break;
    case CMD_SOLID:
        DisplaySolid();
        CheckCommand(CMD_SOLID, true);
        CheckCommand(CMD_WIREFRAME, false);
        break;
    case CMD_ANIMATE:
        m_player->SetAnimation(!m_animation);
        break;
    case CMD_EXAMINE:
        m_player->SetExaminer(!m_examiner);
        break;
    case CMD_ABOUT:
        m_player->ShowAbout();
        break;
    default:
        break;
    }
    return true;
}

void CWinView::CheckCommand(unsigned command, bool checked)
{
    if (m_popupMenu)
        CheckMenuItem(m_popupMenu, command, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

bool CWinView::InitRenderer()
{
    if (!m_window.window)
        return false;
    if (!m_renderer) {
        RECT rect{};
        GetWindowRect(Window(), &rect);
        m_renderer = create_window_renderer(Window(), rect);
        if (m_renderer)
            m_renderer->SetViewportSize(int(m_window.width), int(m_window.height));
    }
    return CView::InitRenderer();
}

bool CWinView::Paint()
{
    if (!m_window.window)
        return false;
    PAINTSTRUCT ps{};
    BeginPaint(Window(), &ps);
    bool drawn = RenderFrame();
    EndPaint(Window(), &ps);
    return drawn;
}

void CWinView::SetFocus(const WindowRecord& record)
{
    ::SetFocus(static_cast<HWND>(record.window));
}

WindowRecord CWinView::GetFocus()
{
    WindowRecord record;
    record.window = ::GetFocus();
    return record;
}

std::uint32_t CWinView::GetTimeMs()
{
    return timeGetTime();
}

void CWinView::KillTimer(int id)
{
    if (m_window.window)
        ::KillTimer(Window(), UINT_PTR(id));
}

void CWinView::ReleaseCapture()
{
    ::ReleaseCapture();
}

void CWinView::SetCapture()
{
    if (m_window.window)
        ::SetCapture(Window());
}

void CWinView::SetTimer(int id, int periodMs)
{
    if (m_window.window)
        ::SetTimer(Window(), UINT_PTR(id), UINT(periodMs), nullptr);
}

void CWinView::SetCursor(int kind)
{
    if (kind == 1)
        ::SetCursor(m_handCursor);
    else if (kind == 2)
        ::SetCursor(m_busyCursor);
    else
        ::SetCursor(LoadCursor(nullptr, IDC_ARROW));
}

void CWinView::SetAnimation(bool on)
{
    CView::SetAnimation(on);
    CheckCommand(CMD_ANIMATE, m_animation);
}

void CWinView::SetExaminer(bool on)
{
    CView::SetExaminer(on);
    CheckCommand(CMD_EXAMINE, m_examiner);
}

void CWinView::SetWindow(const WindowRecord* record)
{
    if (!record)
        return;
    m_window = *record;
    if (m_window.window) {
        InvalidateRect(Window(), nullptr, TRUE);
        UpdateWindow(Window());
        InitRenderer();
    }
}
