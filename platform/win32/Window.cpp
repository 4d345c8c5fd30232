/*
 * Implements the window calls over the window system's table of window states. Each call looks its
 * handle up and fails when the handle is absent. Otherwise it changes the stored state, asks the
 * backend to mirror the change natively, and then sends the matching messages to the window
 * procedure. Because a procedure may destroy its window inside any SendMessage, the code looks the
 * window up again after sends instead of keeping a pointer. Class and property names share
 * resource_name; property names also pass through win32_lower.
 */
#include "platform/win32/Window.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/win32/Cursor.h"
#include "platform/win32/Input.h"
#include "platform/win32/Message.h"
#include "platform/win32/Paint.h"
#include "platform/win32/WindowSystem.h"

namespace {

constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;

// A null name gives an empty string. A numeric id becomes "#" followed by its decimal value, so
// MAKEINTRESOURCE(101) gives "#101" and finds the same class as the text "#101".
std::string resource_name(LPCSTR name)
{
    if (name == nullptr)
        return {};
    if (IS_INTRESOURCE(name)) {
        std::string number = "#";
        number += std::to_string(reinterpret_cast<std::uintptr_t>(name));
        return number;
    }
    return name;
}

CWindowState* find_window(HWND window)
{
    return CWindowSystem::Get().Windows().Find(window);
}

// Does nothing when visibility is unchanged, so WM_SHOWWINDOW is sent only on a real change. A
// newly shown window is invalidated whole so that it gets painted.
void set_visible(HWND window, bool visible)
{
    CWindowSystem& system = CWindowSystem::Get();
    CWindowState* state = system.Windows().Find(window);
    if (state == nullptr || state->visible == visible)
        return;
    state->visible = visible;
    system.Backend().ShowNative(*state);
    SendMessage(window, WM_SHOWWINDOW, visible ? TRUE : FALSE, 0);
    if (visible)
        InvalidateRect(window, nullptr, TRUE);
}

} // namespace

// Keeps the name, style, procedure, instance and cursor of the class. It returns 0 without a
// procedure or a name.
ATOM RegisterClass(const WNDCLASS* windowClass)
{
    if (windowClass == nullptr || windowClass->lpfnWndProc == nullptr || windowClass->lpszClassName == nullptr)
        return 0;
    CWindowClass record;
    record.name = resource_name(windowClass->lpszClassName);
    record.style = windowClass->style;
    record.proc = windowClass->lpfnWndProc;
    record.instance = windowClass->hInstance;
    record.cursor = windowClass->hCursor;
    return CWindowSystem::Get().Windows().AddClass(record);
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE)
{
    return CWindowSystem::Get().Windows().RemoveClass(resource_name(className)) ? TRUE : FALSE;
}

HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    CWindowSystem& system = CWindowSystem::Get();
    const CWindowClass* windowClass = system.Windows().FindClass(resource_name(className));
    if (windowClass == nullptr)
        return nullptr;
    const bool child = (style & WS_CHILD) != 0;
    // A child needs a living parent. A top-level window drops any parent given, so its parent
    // stays null.
    if (child && system.Windows().Find(parent) == nullptr)
        return nullptr;

    auto state = std::make_unique<CWindowState>();
    state->handle = system.NewHandle<HWND>();
    state->className = windowClass->name;
    state->proc = windowClass->proc;
    state->parent = child ? parent : nullptr;
    // WS_VISIBLE is held out of the stored style until WM_CREATE, WM_SIZE and WM_MOVE have been
    // handled, so the window is not shown half made.
    state->style = style & ~WS_VISIBLE;
    state->exStyle = exStyle;
    state->instance = instance;
    // For a child, the menu argument carries its numeric id, so HMENU(7) gives id 7.
    state->id = child ? LONG_PTR(reinterpret_cast<std::uintptr_t>(menu)) : 0;
    state->title = windowName ? windowName : "";
    // CW_USEDEFAULT in x places the window at 0,0 whatever y was, and in width it gives 640 by 480
    // whatever height was. Negative sizes are clamped to 0, so right is never left of left.
    if (x == CW_USEDEFAULT) {
        x = 0;
        y = 0;
    }
    if (width == CW_USEDEFAULT) {
        width = kDefaultWidth;
        height = kDefaultHeight;
    }
    width = std::max(width, 0);
    height = std::max(height, 0);
    state->rect = {x, y, x + width, y + height};
    const HWND window = state->handle;
    system.Windows().Add(std::move(state));
    // The window is in the table before the backend and WM_CREATE see it, so the procedure can
    // already call window functions on its handle.
    system.Backend().CreateNative(*system.Windows().Find(window));

    CREATESTRUCT create{param, instance, menu, parent, height, width, y, x, LONG(style), windowName, className, exStyle};
    // A procedure answering -1 to WM_CREATE cancels creation. If the procedure destroyed the
    // window itself, IsWindow catches that, and null is returned in both cases.
    if (SendMessage(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(window);
        return nullptr;
    }
    if (!IsWindow(window))
        return nullptr;
    // Size and position are announced once, after creation succeeded. IsWindow is checked again
    // because any of these sends may destroy the window.
    SendMessage(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    SendMessage(window, WM_MOVE, 0, MAKELPARAM(x, y));
    if ((style & WS_VISIBLE) != 0 && IsWindow(window)) {
        if (CWindowState* created = find_window(window))
            created->style |= WS_VISIBLE;
        set_visible(window, true);
    }
    return IsWindow(window) ? window : nullptr;
}

BOOL DestroyWindow(HWND window)
{
    CWindowSystem& system = CWindowSystem::Get();
    CWindowState* state = system.Windows().Find(window);
    if (state == nullptr)
        return FALSE;
    // The destroying flag makes a nested DestroyWindow on the same window, called from one of its
    // own messages, return TRUE without starting a second teardown.
    if (state->destroying)
        return TRUE;
    state->destroying = true;

    // A child destroyed on its own is announced up its chain of parents before anything of it
    // goes, so that they can still read what it shows; those that go with their parent are not.
    const CWindowState* parent = state->parent != nullptr ? system.Windows().Find(state->parent) : nullptr;
    if ((state->style & WS_CHILD) != 0 && parent != nullptr && !parent->destroying) {
        const WPARAM notice = MAKEWPARAM(WM_DESTROY, int(state->id));
        for (HWND up = state->parent; up != nullptr;) {
            SendMessage(up, WM_PARENTNOTIFY, notice, reinterpret_cast<LPARAM>(window));
            const CWindowState* upState = system.Windows().Find(up);
            up = upState != nullptr && (upState->style & WS_CHILD) != 0 ? upState->parent : nullptr;
        }
    }

    // Capture and focus are taken away first if they rest on this window or one of its
    // descendants, so the window that loses them is told while it still exists. Focus is cleared
    // before WM_KILLFOCUS so a handler reading it sees none.
    CInputState& input = system.Input();
    if (system.Windows().IsWithin(input.capture, window))
        ReleaseCapture();
    if (system.Windows().IsWithin(input.focus, window)) {
        const HWND focus = input.focus;
        input.focus = nullptr;
        SendMessage(focus, WM_KILLFOCUS, 0, 0);
    }

    SendMessage(window, WM_DESTROY, 0, 0);
    // The child list is copied because destroying a child can change it. Children go after
    // WM_DESTROY and before WM_NCDESTROY, and this window's destroying flag keeps them from
    // sending WM_PARENTNOTIFY.
    if (CWindowState* current = system.Windows().Find(window)) {
        const std::vector<HWND> children = current->children;
        for (HWND child : children)
            DestroyWindow(child);
    }
    SendMessage(window, WM_NCDESTROY, 0, 0);

    // After the last message, everything that refers to the handle is dropped, and the table entry
    // goes last. From then on the handle is stale and IsWindow returns FALSE for it.
    system.NotifyWindowDestroyed(window);
    system.Timers().KillAllOf(window);
    system.Queue().DropFor(window);
    system.Gdi().DetachWindow(window);
    // Cleared again because a handler may have put the pointer, focus or capture back on this
    // window during its own destroy messages.
    if (input.pointerWindow == window)
        input.pointerWindow = nullptr;
    if (input.focus == window)
        input.focus = nullptr;
    if (input.capture == window)
        input.capture = nullptr;
    system.Backend().DestroyNative(window);
    system.Windows().Remove(window);
    return TRUE;
}

BOOL IsWindow(HWND window)
{
    return find_window(window) != nullptr ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND window)
{
    return CWindowSystem::Get().Windows().IsShown(window) ? TRUE : FALSE;
}

// Returns whether the window was visible before, not whether the call succeeded. The style bit is
// updated even when visibility does not change.
BOOL ShowWindow(HWND window, int command)
{
    CWindowState* state = find_window(window);
    if (state == nullptr)
        return FALSE;
    const bool wasVisible = state->visible;
    if (command == SW_HIDE)
        state->style &= ~WS_VISIBLE;
    else
        state->style |= WS_VISIBLE;
    set_visible(window, command != SW_HIDE);
    return wasVisible ? TRUE : FALSE;
}

HWND GetParent(HWND window)
{
    CWindowState* state = find_window(window);
    return state ? state->parent : nullptr;
}

// WM_SIZE and WM_MOVE are sent only for what changed. Moving a 100 by 50 window from 0,0 to 10,0
// at the same size sends WM_MOVE alone.
BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint)
{
    CWindowSystem& system = CWindowSystem::Get();
    CWindowState* state = system.Windows().Find(window);
    if (state == nullptr)
        return FALSE;
    width = std::max(width, 0);
    height = std::max(height, 0);
    const RECT old = state->rect;
    state->rect = {x, y, x + width, y + height};
    system.Backend().MoveNative(*state);
    if (old.right - old.left != width || old.bottom - old.top != height)
        SendMessage(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    if (old.left != x || old.top != y)
        SendMessage(window, WM_MOVE, 0, MAKELPARAM(x, y));
    if (repaint)
        InvalidateRect(window, nullptr, TRUE);
    return TRUE;
}

BOOL SetWindowText(HWND window, LPCSTR text)
{
    CWindowSystem& system = CWindowSystem::Get();
    CWindowState* state = system.Windows().Find(window);
    if (state == nullptr)
        return FALSE;
    state->title = text ? text : "";
    system.Backend().TitleNative(*state);
    return TRUE;
}

int GetWindowText(HWND window, LPSTR buffer, int bufferMax)
{
    CWindowState* state = find_window(window);
    if (state == nullptr || buffer == nullptr || bufferMax <= 0)
        return 0;
    // Copies at most bufferMax - 1 characters and always terminates: a 10-character title in a
    // 4-byte buffer gives 3 characters and returns 3.
    const std::size_t length = std::min(state->title.size(), std::size_t(bufferMax - 1));
    std::memcpy(buffer, state->title.data(), length);
    buffer[length] = '\0';
    return int(length);
}

// The client area is the whole stored window rectangle moved to 0,0; no frame or caption is taken
// off.
BOOL GetClientRect(HWND window, RECT* rect)
{
    CWindowState* state = find_window(window);
    if (state == nullptr || rect == nullptr)
        return FALSE;
    *rect = {0, 0, state->rect.right - state->rect.left, state->rect.bottom - state->rect.top};
    return TRUE;
}

BOOL GetWindowRect(HWND window, RECT* rect)
{
    RECT client;
    POINT origin{0, 0};
    // The result is the client size placed at the client origin's screen position.
    if (rect == nullptr || !GetClientRect(window, &client) || !ClientToScreen(window, &origin))
        return FALSE;
    *rect = {origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* point)
{
    CWindowSystem& system = CWindowSystem::Get();
    if (system.Windows().Find(window) == nullptr || point == nullptr)
        return FALSE;
    // The backend's native origin is used when it has one; otherwise the window table's own
    // computation is used.
    const std::optional<POINT> native = system.Backend().ClientOriginNative(window);
    const POINT origin = native ? *native : system.Windows().ClientOrigin(window);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

// Subtracts the client origin's screen position, the inverse of ClientToScreen.
BOOL ScreenToClient(HWND window, POINT* point)
{
    POINT origin{0, 0};
    if (point == nullptr || !ClientToScreen(window, &origin))
        return FALSE;
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

HWND WindowFromPoint(POINT screen)
{
    return CWindowSystem::Get().Windows().WindowAt(screen);
}

LONG_PTR SetWindowLongPtr(HWND window, int index, LONG_PTR value)
{
    CWindowState* state = find_window(window);
    if (state == nullptr)
        return 0;
    LONG_PTR old = 0;
    switch (index) {
    case GWLP_WNDPROC:
        // A null procedure is refused with 0, so this call never leaves a window without a
        // procedure.
        if (value == 0)
            return 0;
        old = reinterpret_cast<LONG_PTR>(state->proc);
        state->proc = reinterpret_cast<WNDPROC>(value);
        return old;
    case GWLP_USERDATA:
        old = state->userData;
        state->userData = value;
        return old;
    case GWLP_ID:
        old = state->id;
        state->id = value;
        return old;
    // Only the stored word changes here: setting or clearing WS_VISIBLE neither shows nor hides
    // the window, which ShowWindow does.
    case GWL_STYLE:
        old = LONG_PTR(state->style);
        state->style = DWORD(value);
        return old;
    case GWL_EXSTYLE:
        old = LONG_PTR(state->exStyle);
        state->exStyle = DWORD(value);
        return old;
    default:
        return 0;
    }
}

LONG_PTR GetWindowLongPtr(HWND window, int index)
{
    CWindowState* state = find_window(window);
    if (state == nullptr)
        return 0;
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(state->proc);
    case GWLP_USERDATA:
        return state->userData;
    case GWLP_ID:
        return state->id;
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(state->instance);
    case GWL_STYLE:
        return LONG_PTR(state->style);
    case GWL_EXSTYLE:
        return LONG_PTR(state->exStyle);
    default:
        return 0;
    }
}

LRESULT CallWindowProc(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return proc ? proc(window, message, wParam, lParam) : 0;
}

LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWindowSystem& system = CWindowSystem::Get();
    CWindowState* state = system.Windows().Find(window);
    if (state == nullptr)
        return 0;
    const HWND parent = state->parent;
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        // An unhandled WM_PAINT still opens and ends a paint, so the paint cycle is completed.
        if (BeginPaint(window, &paint) != nullptr)
            EndPaint(window, &paint);
        return 0;
    }
    case WM_SETCURSOR: {
        // The parent gets the first say, and a nonzero answer from it ends the search. Otherwise
        // the class cursor is set, only over the client area. The window is looked up again
        // because the parent's handler may have destroyed it.
        if (parent != nullptr && SendMessage(parent, WM_SETCURSOR, wParam, lParam) != 0)
            return TRUE;
        CWindowState* current = system.Windows().Find(window);
        if (current == nullptr || LOWORD(std::uintptr_t(lParam)) != HTCLIENT)
            return FALSE;
        const CWindowClass* windowClass = system.Windows().FindClass(current->className);
        if (windowClass != nullptr && windowClass->cursor != nullptr) {
            SetCursor(windowClass->cursor);
            return TRUE;
        }
        return FALSE;
    }
    case WM_MOUSEACTIVATE:
        if (parent != nullptr) {
            const LRESULT answer = SendMessage(parent, WM_MOUSEACTIVATE, wParam, lParam);
            if (answer != 0)
                return answer;
        }
        return MA_ACTIVATE;
    // A right-button release becomes WM_CONTEXTMENU at the screen point, with the window in
    // wParam. The Apps key and Shift+F10 send -1,-1 instead, which MAKELPARAM packs as 0xFFFFFFFF
    // and GET_X_LPARAM reads back as -1.
    case WM_RBUTTONUP: {
        POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(window, &point);
        SendMessage(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), MAKELPARAM(point.x, point.y));
        return 0;
    }
    case WM_KEYUP:
        if (wParam == VK_APPS)
            SendMessage(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), MAKELPARAM(-1, -1));
        return 0;
    case WM_SYSKEYDOWN:
        // GetKeyState sets its high bit, 0x8000, while the key is down, so this needs Shift held.
        if (wParam == VK_F10 && (GetKeyState(VK_SHIFT) & 0x8000) != 0)
            SendMessage(window, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(window), MAKELPARAM(-1, -1));
        return 0;
    // Unhandled context-menu and wheel messages go up to the parent, and the parent's answer is
    // returned.
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
        if (parent != nullptr)
            return SendMessage(parent, message, wParam, lParam);
        return 0;
    default:
        return 0;
    }
}

namespace {

// Numeric and text names map to one key after resource_name and win32_lower.
std::string prop_key(LPCSTR name)
{
    return win32_lower(resource_name(name));
}

} // namespace

BOOL SetProp(HWND window, LPCSTR name, HANDLE data)
{
    CWindowState* state = find_window(window);
    if (state == nullptr || name == nullptr)
        return FALSE;
    // Setting a name that already exists replaces its data.
    state->props[prop_key(name)] = data;
    return TRUE;
}

// Returns null both for a missing name and for a name stored with null data.
HANDLE GetProp(HWND window, LPCSTR name)
{
    CWindowState* state = find_window(window);
    if (state == nullptr || name == nullptr)
        return nullptr;
    auto it = state->props.find(prop_key(name));
    return it == state->props.end() ? nullptr : it->second;
}

HANDLE RemoveProp(HWND window, LPCSTR name)
{
    CWindowState* state = find_window(window);
    if (state == nullptr || name == nullptr)
        return nullptr;
    auto it = state->props.find(prop_key(name));
    if (it == state->props.end())
        return nullptr;
    // The data is handed back so the caller can release what it points to; erasing the entry does
    // nothing to it.
    HANDLE data = it->second;
    state->props.erase(it);
    return data;
}
