/*
 * Attaches the player to the browser's page window and routes that window's messages to it.
 * SetWindow creates the view on its first call, copies the browser's window description,
 * subclasses the window once and stores this player in a window property. From then on the static
 * WindowProc finds the player through that property and lets HandleMessage dispatch input, paint
 * and timer messages to the view. Any other message goes to the procedure that was replaced. The
 * destructor undoes the subclassing only where this player's procedure and property are still in
 * place.
 */
#include "hosts/plugin/WinPluginPlayer.h"

#include "hosts/plugin/PluginView.h"
#include "platform/win32/Win32.h"
#include "player/KeyCharacter.h"
#include "player/SceneDocument.h"
#include "player/View.h"

namespace {

// The same name sets, reads and removes the property, so all three must use this constant.
constexpr const char* kPlayerProperty = "this ptr";

} // namespace

CWinPluginPlayer::CWinPluginPlayer(HINSTANCE moduleInstance) : m_moduleInstance(moduleInstance) {}

CWinPluginPlayer::~CWinPluginPlayer()
{
    // Both are set together on the first usable window, so a player that never got one has nothing
    // to undo.
    if (m_subclassed && m_hasNPWindow) {
        HWND window = m_subclassed;
        // Only our own procedure is replaced: someone who subclassed after us keeps theirs.
        if (GetWindowLongPtr(window, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&CWinPluginPlayer::WindowProc))
            SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_oldWindowProc));
        // A property now holding another pointer is left for its owner.
        if (GetProp(window, kPlayerProperty) == this)
            RemoveProp(window, kPlayerProperty);
    }
    // The view goes while this player is whole: destroying it may still reach the host services.
    m_view.reset();
    // The scene document is dropped only after the view, which may still use it while it is
    // destroyed.
    m_sceneDocument.reset();
}

WindowRecord CWinPluginPlayer::MakeWindowRecord(const NPWindow& window)
{
    WindowRecord record;
    record.window = window.window;
    record.x = window.x;
    record.y = window.y;
    record.width = window.width;
    record.height = window.height;
    record.clipTop = window.clipRect.top;
    record.clipLeft = window.clipRect.left;
    record.clipBottom = window.clipRect.bottom;
    record.clipRight = window.clipRect.right;
    return record;
}

void CWinPluginPlayer::ApplyViewSettings()
{
    if (!m_view)
        return;
    m_view->SetAnimation(m_animation);
    m_view->SetPlayer(this);
    m_view->SetExaminer(m_examiner);
}

NPError CWinPluginPlayer::SetWindow(NPWindow* window)
{
    // The view is made on the first call even when the window is null, and it is kept for every
    // later call.
    if (!m_view) {
        std::unique_ptr<CView> view = plugin_create_view(m_moduleInstance);
        // An empty result is reported to the browser as out of memory, and no window is attached.
        if (!view)
            return NPERR_OUT_OF_MEMORY_ERROR;
        SetView(std::move(view));
    }
    if (!window)
        return NPERR_NO_ERROR;
    // A copy: the browser's record need not outlive this call.
    m_npWindow = *window;
    m_hasNPWindow = true;
    HWND hwnd = static_cast<HWND>(m_npWindow.window);
    // The window is subclassed once. Later calls with a new handle update the record but keep the
    // first subclassed window.
    if (!m_subclassed && hwnd && IsWindow(hwnd)) {
        // SetWindowLongPtr answers the previous procedure, which the default branch of
        // HandleMessage forwards to.
        m_oldWindowProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CWinPluginPlayer::WindowProc)));
        SetProp(hwnd, kPlayerProperty, this);
        m_subclassed = hwnd;
    }
    WindowRecord record = MakeWindowRecord(m_npWindow);
    // The view gets the settings again on every call, so later changes to the animation or
    // examiner flag reach it on the next SetWindow.
    ApplyViewSettings();
    m_view->SetWindow(&record);
    DisplayScene();
    return NPERR_NO_ERROR;
}

int CWinPluginPlayer::TranslateKey(WPARAM virtualKey, LPARAM lParam)
{
    return key_character(virtualKey, lParam);
}

LRESULT CWinPluginPlayer::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* player = static_cast<CWinPluginPlayer*>(GetProp(window, kPlayerProperty));
    // Without a player or a view, the message is answered with 0 and never reaches the replaced
    // procedure.
    if (!player || !player->m_view)
        return 0;
    return player->HandleMessage(message, wParam, lParam);
}

LRESULT CWinPluginPlayer::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    CView* view = m_view.get();
    // Unsigned: a captured pointer left of or above the window reads as a large number and so
    // counts as outside.
    int x = int(LOWORD(std::uintptr_t(lParam)));
    int y = int(HIWORD(std::uintptr_t(lParam)));
    switch (message) {
    // These are swallowed, so the replaced procedure never sees focus or cursor messages.
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_SETCURSOR:
        return 0;
    case WM_PAINT:
        view->Paint();
        return 0;
    case WM_KEYDOWN:
        OnKeyDown(int(wParam), TranslateKey(wParam, lParam));
        return 0;
    case WM_KEYUP:
        OnKeyUp(int(wParam), TranslateKey(wParam, lParam));
        return 0;
    case WM_TIMER:
        view->OnTimer(int(wParam));
        return 0;
    case WM_MOUSEMOVE:
        view->OnMouseMove(x, y, (wParam & MK_LBUTTON) != 0, (wParam & MK_SHIFT) != 0, (wParam & MK_CONTROL) != 0);
        return 0;
    case WM_LBUTTONDOWN:
        view->OnLButtonDown(x, y);
        return 0;
    case WM_LBUTTONUP:
        view->OnLButtonUp(x, y);
        return 0;
    case WM_RBUTTONDOWN:
        view->ShowContextMenu(x, y);
        return 0;
    default:
        // Without a window description there is no replaced procedure to call.
        if (!m_hasNPWindow)
            return 0;
        return CallWindowProc(m_oldWindowProc, static_cast<HWND>(m_npWindow.window), message, wParam, lParam);
    }
}
