// The control window's message map.

#include "hosts/activex/ControlView.h"
#include "hosts/activex/VantriCtl.h"
#include "platform/win32/Win32.h"
#include "player/KeyCharacter.h"

namespace {

// Notification messages a parent reflects back to the control carry this offset.
constexpr UINT kReflectedBase = WM_USER + 0x1C00;

} // namespace

// Keys from WM_KEYDOWN and WM_KEYUP reach the player with the character key_character makes of the
// virtual key and lParam; the system-key cases pass -1 instead.
void CVantriCtl::OnKey(bool down, WPARAM virtualKey, LPARAM lParam)
{
    int character = key_character(virtualKey, lParam);
    if (down)
        OnKeyDown(int(virtualKey), character);
    else
        OnKeyUp(int(virtualKey), character);
}

// Timer 2 serves two waits: until m_pageComplete is set, each tick polls the page through
// ShowSceneWhenPageComplete; after that, each tick goes to the view, and only when the control is
// active.
void CVantriCtl::OnPageTimer()
{
    if (m_pageComplete) {
        // The view's own waits (loading, pending scripts, page intervals) use the same id.
        if (IsActive())
            m_controlView->OnTimer(int(kPageTimer));
        return;
    }
    ShowSceneWhenPageComplete();
}

bool CVantriCtl::ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    result = 0;
    // Unsigned words: a captured pointer left of or above the window counts as outside.
    int x = int(LOWORD(std::uintptr_t(lParam)));
    // For example, a captured pointer one pixel left of the window has -1 in the low word, which
    // reads here as x = 65535.
    int y = int(HIWORD(std::uintptr_t(lParam)));
    bool active = IsActive();

    // The standard control chain.
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        // BeginPaint and EndPaint validate the update region; without them Windows would keep
        // sending WM_PAINT.
        BeginPaint(window, &ps);
        OnDraw();
        EndPaint(window, &ps);
        return true;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        return false;
    default:
        // A reflected notification such as kReflectedBase + WM_COMMAND goes to the default
        // processing as the plain message it came from.
        if (message >= kReflectedBase && message < kReflectedBase + WM_USER) {
            result = DefWindowProc(window, message - kReflectedBase, wParam, lParam);
            return true;
        }
        break;
    }

    // Input reaches the view only while the control is active, yet every message handled below is
    // answered here even when inactive, so it never goes on to the default processing.
    switch (message) {
    case WM_LBUTTONDOWN:
        if (active)
            m_controlView->OnLButtonDown(x, y);
        return true;
    case WM_CONTEXTMENU:
        // The menu shows at 0, 0 whenever a view exists, active or not, and without the
        // CONTEXTMENU check that the right button makes.
        if (m_controlView)
            m_controlView->ShowContextMenu(0, 0);
        return true;
    case WM_LBUTTONUP:
        if (active)
            m_controlView->OnLButtonUp(x, y);
        return true;
    case WM_MOUSEMOVE:
        if (active)
            m_controlView->OnMouseMove(x, y, (wParam & MK_LBUTTON) != 0, (wParam & MK_SHIFT) != 0,
                                       (wParam & MK_CONTROL) != 0);
        return true;
    case WM_TIMER:
        if (wParam == kPageTimer)
            OnPageTimer();
        else if (active)
            m_controlView->OnTimer(int(wParam));
        return true;
    case WM_ERASEBKGND:
        // A nonzero result says the background is erased, so nothing paints over the scene before
        // WM_PAINT.
        result = 1;
        return true;
    case WM_MOUSEWHEEL:
        if (active) {
            // Wheel messages carry screen coordinates; the view takes client ones.
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ScreenToClient(window, &p);
            m_controlView->OnMouseWheel(p.x, p.y, GET_WHEEL_DELTA_WPARAM(wParam));
        }
        return true;
    case WM_KEYDOWN:
    case WM_KEYUP:
        OnKey(message == WM_KEYDOWN, wParam, lParam);
        // F1 shows the about box after the player has seen the key, and skips the default
        // processing.
        if (wParam == VK_F1) {
            ShowAbout();
            return true;
        }
        DefWindowProc(window, message, wParam, lParam);
        return true;
    case WM_RBUTTONDOWN:
        // The press raises right_click_up too; it never shows the menu.
        if (active)
            m_controlView->OnRButtonUp(x, y);
        return true;
    case WM_RBUTTONUP:
        // The menu appears only when the view did not take the release and the CONTEXTMENU
        // property is on.
        if (active && !m_controlView->OnRButtonUp(x, y) && GetContextMenu())
            m_controlView->ShowContextMenu(x, y);
        return true;
    case WM_MBUTTONDOWN:
        if (active)
            m_controlView->OnMButtonDown(x, y);
        return true;
    case WM_MBUTTONUP:
        if (active)
            m_controlView->OnMButtonUp(x, y);
        return true;
    case WM_SIZE:
    case WM_CHAR:
        return true;
    case WM_MOUSEACTIVATE:
        ::SetFocus(window);
        return true;
    case WM_SYSKEYDOWN:
        OnKeyDown(int(wParam), -1);
        return true;
    case WM_SYSKEYUP:
        OnKeyUp(int(wParam), -1);
        return true;
    default:
        return false;
    }
}
