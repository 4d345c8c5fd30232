#include "platform/win32/X11Backend.h"

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <poll.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>

#include "platform/win32/AsyncQuit.h"
#include "platform/win32/Input.h"
#include "platform/win32/InputDelivery.h"
#include "platform/win32/Message.h"
#include "platform/win32/Paint.h"
#include "platform/win32/PipeSignalBlock.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowSystem.h"
#include "platform/win32/X11PopupMenu.h"

namespace {

constexpr long kEventMask = ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask |
                            PointerMotionMask | KeyPressMask | KeyReleaseMask | FocusChangeMask;

// Requests on windows the server has already dropped (a child destroyed with its parent, a
// focus change to a window not yet mapped) fail harmlessly; they must not end the process.
int ignore_x_error(Display*, XErrorEvent*)
{
    return 0;
}

// The connection of the running backend (one runs at a time), those of earlier backends that
// were lost and are kept (never closed: see the destructor), and the handler that reports the
// loss of any other.
Display* g_ownDisplay = nullptr;
// Never destroyed, so that the connections it keeps stay reachable to the very end of the process.
std::vector<Display*>& g_lostDisplays = *new std::vector<Display*>;
XIOErrorHandler g_otherIOErrorHandler = nullptr;

// The server closed a connection (xkill, a server that went away). Xlib calls this inside the
// call that found out; one of ours ends quietly, the backend ending its windows once the call has
// returned. Others are reported as they were before.
int report_lost_connection(Display* display)
{
    if (display == g_ownDisplay || std::find(g_lostDisplays.begin(), g_lostDisplays.end(), display) != g_lostDisplays.end())
        return 0;
    return g_otherIOErrorHandler ? g_otherIOErrorHandler(display) : 0;
}

// A message on standard error as the program's own messages are: each line after the program's
// name, the text's further lines indented under its first.
void say_as_the_program(const std::string& text)
{
    const std::string program = program_invocation_short_name;
    std::string said;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        said += program + (start == 0 ? ": " : ":   ") + text.substr(start, end - start) + "\n";
        start = end + 1;
    }
    std::fputs(said.c_str(), stderr);
}

// Instead of ending the process: the connection is marked lost, and nothing else runs here.
void mark_connection_lost(Display*, void* lost)
{
    *static_cast<bool*>(lost) = true;
}

// The end of a connection whose backend has gone (a lost one is kept, never closed): nothing is
// left to mark, and the process goes on.
void ignore_connection_end(Display*, void*)
{
}

struct KeyMapping {
    KeySym symbol;
    UINT virtualKey;
};

constexpr KeyMapping kKeys[] = {
    {XK_BackSpace, VK_BACK}, {XK_Tab, VK_TAB}, {XK_ISO_Left_Tab, VK_TAB}, {XK_Return, VK_RETURN},
    {XK_KP_Enter, VK_RETURN}, {XK_Pause, VK_PAUSE}, {XK_Caps_Lock, VK_CAPITAL}, {XK_Escape, VK_ESCAPE},
    {XK_space, VK_SPACE}, {XK_Prior, VK_PRIOR}, {XK_Next, VK_NEXT}, {XK_End, VK_END}, {XK_Home, VK_HOME},
    {XK_Left, VK_LEFT}, {XK_Up, VK_UP}, {XK_Right, VK_RIGHT}, {XK_Down, VK_DOWN}, {XK_Print, VK_SNAPSHOT},
    {XK_Insert, VK_INSERT}, {XK_Delete, VK_DELETE}, {XK_Super_L, VK_LWIN}, {XK_Super_R, VK_RWIN},
    {XK_Menu, VK_APPS}, {XK_KP_Multiply, VK_MULTIPLY}, {XK_KP_Add, VK_ADD}, {XK_KP_Subtract, VK_SUBTRACT},
    {XK_KP_Decimal, VK_DECIMAL}, {XK_KP_Divide, VK_DIVIDE}, {XK_KP_Home, VK_HOME}, {XK_KP_Up, VK_UP},
    {XK_KP_Prior, VK_PRIOR}, {XK_KP_Left, VK_LEFT}, {XK_KP_Begin, VK_CLEAR}, {XK_KP_Right, VK_RIGHT},
    {XK_KP_End, VK_END}, {XK_KP_Down, VK_DOWN}, {XK_KP_Next, VK_NEXT}, {XK_KP_Insert, VK_INSERT},
    {XK_KP_Delete, VK_DELETE}, {XK_Num_Lock, VK_NUMLOCK}, {XK_Scroll_Lock, VK_SCROLL}, {XK_Shift_L, VK_LSHIFT},
    {XK_Shift_R, VK_RSHIFT}, {XK_Control_L, VK_LCONTROL}, {XK_Control_R, VK_RCONTROL}, {XK_Alt_L, VK_LMENU},
    {XK_Alt_R, VK_RMENU}, {XK_ISO_Level3_Shift, VK_RMENU}, {XK_semicolon, VK_OEM_1}, {XK_equal, VK_OEM_PLUS},
    {XK_comma, VK_OEM_COMMA}, {XK_minus, VK_OEM_MINUS}, {XK_period, VK_OEM_PERIOD}, {XK_slash, VK_OEM_2},
    {XK_grave, VK_OEM_3}, {XK_bracketleft, VK_OEM_4}, {XK_backslash, VK_OEM_5}, {XK_bracketright, VK_OEM_6},
    {XK_apostrophe, VK_OEM_7},
};

UINT virtual_key_of(XKeyEvent& event)
{
    KeySym symbol = XLookupKeysym(&event, 0);
    if ((event.state & Mod2Mask) != 0) {
        // With Num Lock the keypad's second level holds the digits.
        const KeySym shifted = XLookupKeysym(&event, 1);
        if ((shifted >= XK_KP_0 && shifted <= XK_KP_9) || shifted == XK_KP_Decimal)
            symbol = shifted;
    }
    if (symbol >= XK_a && symbol <= XK_z)
        return UINT('A' + (symbol - XK_a));
    if (symbol >= XK_A && symbol <= XK_Z)
        return UINT(symbol);
    if (symbol >= XK_0 && symbol <= XK_9)
        return UINT(symbol);
    if (symbol >= XK_KP_0 && symbol <= XK_KP_9)
        return UINT(VK_NUMPAD0 + (symbol - XK_KP_0));
    if (symbol >= XK_F1 && symbol <= XK_F24)
        return UINT(VK_F1 + (symbol - XK_F1));
    for (const KeyMapping& mapping : kKeys) {
        if (mapping.symbol == symbol)
            return mapping.virtualKey;
    }
    return 0;
}

unsigned int font_cursor_shape(UINT cursorId)
{
    switch (cursorId) {
    case 32513:
        return XC_xterm;
    case 32514:
    case 32650:
        return XC_watch;
    case 32515:
        return XC_crosshair;
    case 32649:
        return XC_hand2;
    default:
        return XC_left_ptr;
    }
}

void flatten_menu(CMenuTable& menus, HMENU menu, int indent, std::vector<CX11PopupMenu::Entry>& out)
{
    const CMenuState* state = menus.Find(menu);
    if (state == nullptr || indent > 8)
        return;
    for (const CMenuItem& item : state->items) {
        CX11PopupMenu::Entry entry;
        entry.text = x11_menu_text(item.text);
        entry.command = item.id;
        entry.enabled = (item.state & (MF_GRAYED | MF_DISABLED)) == 0;
        entry.checked = (item.state & MF_CHECKED) != 0;
        entry.separator = item.type == MF_SEPARATOR;
        entry.title = item.type == MF_POPUP;
        entry.indent = indent;
        out.push_back(entry);
        if (item.type == MF_POPUP)
            flatten_menu(menus, item.submenu, indent + 1, out);
    }
}

} // namespace

struct CX11Backend::State {
    // First, so that it goes last: a write to a connection the server has closed, the closing
    // one's too, fails rather than raise SIGPIPE.
    std::unique_ptr<CPipeSignalBlock> pipeSignal;
    Display* display = nullptr;
    int screen = 0;
    Window root = 0;
    Atom protocols = 0;
    Atom deleteWindow = 0;
    std::chrono::steady_clock::time_point start;
    std::map<HWND, Window> windows;
    std::map<Window, HWND> handles;
    std::map<unsigned int, Cursor> cursors;
    Cursor current = None;
    CX11PopupMenu* popup = nullptr; // the menu that is open
    unsigned int swallowRelease = 0; // the button whose press closed a menu from outside
    bool polling = false;
    bool inFocusEvent = false;
    // The server closed the connection: no X call is made from then on but the one that frees it.
    bool lost = false;
    bool lossHandled = false; // the windows that were on the display have gone with it

    HWND HandleOf(Window window) const
    {
        auto it = handles.find(window);
        return it == handles.end() ? nullptr : it->second;
    }
    // 0 as well once the connection is lost: nothing may be asked of the display any more.
    Window WindowOf(HWND window) const
    {
        if (lost)
            return 0;
        auto it = windows.find(window);
        return it == windows.end() ? 0 : it->second;
    }
};

std::unique_ptr<CX11Backend> CX11Backend::Open()
{
    auto pipeSignal = std::make_unique<CPipeSignalBlock>();
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return nullptr;
    XSetErrorHandler(ignore_x_error);
    static const bool quietLoss = [] {
        g_otherIOErrorHandler = XSetIOErrorHandler(report_lost_connection);
        return true;
    }();
    (void)quietLoss;
    auto state = std::make_unique<State>();
    state->pipeSignal = std::move(pipeSignal);
    state->display = display;
    g_ownDisplay = display;
    XSetIOErrorExitHandler(display, mark_connection_lost, &state->lost);
    state->screen = DefaultScreen(display);
    state->root = RootWindow(display, state->screen);
    state->protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    state->deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    state->start = std::chrono::steady_clock::now();
    // Made now, before a signal handler may ask for a quit that must wake the loop.
    async_quit_wake_descriptor();
    return std::unique_ptr<CX11Backend>(new CX11Backend(std::move(state)));
}

CX11Backend::CX11Backend(std::unique_ptr<State> state) : m_state(std::move(state))
{
}

CX11Backend::~CX11Backend()
{
    // Before the state goes: the handler would mark its flag, freed with it, should Xlib report
    // the connection's end from now on.
    XSetIOErrorExitHandler(m_state->display, ignore_connection_end, nullptr);
    if (g_ownDisplay == m_state->display)
        g_ownDisplay = nullptr;
    if (m_state->lost) {
        // Closing a lost connection still sends its last requests (the default GC's end, the
        // cursor font's, a sync), and when Xlib found the loss taking the connection back from
        // the drawing's library (which shares it), it refuses each with a line of its own on
        // standard error. Nothing is asked of it: the little it holds stays with the process.
        g_lostDisplays.push_back(m_state->display);
        return;
    }
    for (auto& [shape, cursor] : m_state->cursors)
        XFreeCursor(m_state->display, cursor);
    // Closing the connection destroys every window it made.
    XCloseDisplay(m_state->display);
}

std::uint64_t CX11Backend::Now()
{
    const auto elapsed = std::chrono::steady_clock::now() - m_state->start;
    return std::uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void CX11Backend::Poll()
{
    // A window procedure that runs a nested loop while an event is handled must not reorder them.
    if (m_state->polling)
        return;
    m_state->polling = true;
    while (!m_state->lost && XPending(m_state->display) > 0) {
        XEvent event;
        XNextEvent(m_state->display, &event);
        HandleEvent(&event);
    }
    m_state->polling = false;
    if (m_state->lost && !m_state->lossHandled)
        OnConnectionLost();
}

bool CX11Backend::ConnectionLost()
{
    // Reading what has arrived finds a connection the server has closed.
    if (!m_state->lost)
        XEventsQueued(m_state->display, QueuedAfterReading);
    return m_state->lost;
}

bool CX11Backend::Wait(std::optional<std::uint64_t> until)
{
    if (!m_state->lost) {
        XFlush(m_state->display);
        if (!m_state->lost && XPending(m_state->display) > 0)
            return true;
    }
    // A connection found lost is acted on at once.
    if ((m_state->lost && !m_state->lossHandled) || async_quit_requested())
        return true;
    // Without a connection nothing arrives but a quit asked from a signal handler.
    if (m_state->lost && !until)
        return false;
    int timeout = -1;
    if (until) {
        const std::uint64_t now = Now();
        timeout = *until > now ? int(std::min<std::uint64_t>(*until - now, INT_MAX)) : 0;
    }
    // A quit asked from a signal handler wakes the wait, whichever thread took the signal.
    pollfd sources[2] = {{async_quit_wake_descriptor(), POLLIN, 0},
                         {m_state->lost ? -1 : ConnectionNumber(m_state->display), POLLIN, 0}};
    poll(sources, 2, timeout);
    if ((sources[0].revents & POLLIN) != 0)
        async_quit_drain_wake();
    return true;
}

bool CX11Backend::Usable()
{
    if (!m_state->lost)
        XFlush(m_state->display);
    return !m_state->lost;
}

void CX11Backend::CreateNative(const CWindowState& window)
{
    if (!Usable())
        return;
    const Window parent = window.parent ? m_state->WindowOf(window.parent) : m_state->root;
    if (parent == 0)
        return;
    XSetWindowAttributes attributes{};
    attributes.event_mask = kEventMask;
    attributes.background_pixmap = None; // OpenGL draws everything; no flash of a background
    const unsigned width = unsigned(std::max<LONG>(1, window.rect.right - window.rect.left));
    const unsigned height = unsigned(std::max<LONG>(1, window.rect.bottom - window.rect.top));
    const Window x = XCreateWindow(m_state->display, parent, window.rect.left, window.rect.top, width, height, 0,
                                   CopyFromParent, InputOutput, CopyFromParent, CWEventMask | CWBackPixmap,
                                   &attributes);
    m_state->windows[window.handle] = x;
    m_state->handles[x] = window.handle;
    if (window.parent == nullptr) {
        XSetWMProtocols(m_state->display, x, &m_state->deleteWindow, 1);
        XStoreName(m_state->display, x, window.title.c_str());
        XSizeHints hints{};
        hints.flags = PPosition | PSize;
        hints.x = window.rect.left;
        hints.y = window.rect.top;
        hints.width = int(width);
        hints.height = int(height);
        XSetWMNormalHints(m_state->display, x, &hints);
    }
}

void CX11Backend::DestroyNative(HWND window)
{
    if (!Usable())
        return;
    const Window x = m_state->WindowOf(window);
    if (x == 0)
        return;
    XDestroyWindow(m_state->display, x);
    m_state->windows.erase(window);
    m_state->handles.erase(x);
    XFlush(m_state->display);
}

void CX11Backend::ShowNative(const CWindowState& window)
{
    if (!Usable())
        return;
    const Window x = m_state->WindowOf(window.handle);
    if (x == 0)
        return;
    if (window.visible)
        XMapWindow(m_state->display, x);
    else
        XUnmapWindow(m_state->display, x);
    XFlush(m_state->display);
}

void CX11Backend::MoveNative(const CWindowState& window)
{
    if (!Usable())
        return;
    const Window x = m_state->WindowOf(window.handle);
    if (x == 0)
        return;
    XMoveResizeWindow(m_state->display, x, window.rect.left, window.rect.top,
                      unsigned(std::max<LONG>(1, window.rect.right - window.rect.left)),
                      unsigned(std::max<LONG>(1, window.rect.bottom - window.rect.top)));
}

void CX11Backend::TitleNative(const CWindowState& window)
{
    if (!Usable())
        return;
    const Window x = m_state->WindowOf(window.handle);
    if (x != 0 && window.parent == nullptr)
        XStoreName(m_state->display, x, window.title.c_str());
}

std::optional<POINT> CX11Backend::ClientOriginNative(HWND window)
{
    if (!Usable())
        return std::nullopt;
    const Window x = m_state->WindowOf(window);
    if (x == 0)
        return std::nullopt;
    int rootX = 0;
    int rootY = 0;
    Window child = 0;
    if (!XTranslateCoordinates(m_state->display, x, m_state->root, 0, 0, &rootX, &rootY, &child))
        return std::nullopt;
    return POINT{rootX, rootY};
}

void CX11Backend::FocusNative(HWND window)
{
    if (!Usable())
        return;
    const Window x = m_state->WindowOf(window);
    if (x == 0 || m_state->inFocusEvent)
        return;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(m_state->display, x, &attributes) && attributes.map_state == IsViewable)
        XSetInputFocus(m_state->display, x, RevertToParent, CurrentTime);
}

void CX11Backend::CaptureNative(HWND window)
{
    if (!Usable())
        return;
    const Window x = m_state->WindowOf(window);
    if (x != 0) {
        XGrabPointer(m_state->display, x, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                     GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    } else {
        XUngrabPointer(m_state->display, CurrentTime);
    }
    XFlush(m_state->display);
}

void CX11Backend::CursorNative(UINT cursorId)
{
    if (!Usable())
        return;
    Cursor cursor = None;
    if (cursorId != 0) {
        const unsigned int shape = font_cursor_shape(cursorId);
        auto it = m_state->cursors.find(shape);
        if (it == m_state->cursors.end())
            it = m_state->cursors.emplace(shape, XCreateFontCursor(m_state->display, shape)).first;
        cursor = it->second;
    }
    m_state->current = cursor;
    const CInputState& input = CWindowSystem::Instance().Input();
    for (HWND window : {input.pointerWindow, input.capture}) {
        const Window x = m_state->WindowOf(window);
        if (x != 0)
            XDefineCursor(m_state->display, x, cursor);
    }
    XFlush(m_state->display);
}

// The program's side of an open popup menu: the events of its windows become messages as usual,
// and its messages are dispatched, as the platform's modal menu loop dispatches them, so that
// timers keep running; a quit or the loss of the owner window closes the menu.
class CX11Backend::MenuOwner : public CX11PopupMenu::Owner {
public:
    MenuOwner(CX11Backend& backend, HWND owner) : m_backend(backend), m_owner(owner) {}

    void OnWindowEvent(XEvent& event) override { m_backend.HandleEvent(&event); }
    void SwallowRelease(unsigned int button) override { m_backend.m_state->swallowRelease = button; }
    // Asked before the menu's requests: the messages it dispatches may draw meanwhile.
    bool Lost() override { return !m_backend.Usable(); }
    bool DispatchMessages() override
    {
        Display* display = m_backend.m_state->display;
        MSG message;
        // Input waiting on the display comes first: a busy timer must not keep Escape waiting.
        while (!Lost() && XPending(display) == 0 && PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                PostQuitMessage(int(message.wParam)); // for the loop the menu was opened from
                return false;
            }
            // Input queued before the menu opened belongs to the menu as well.
            if ((message.message >= WM_KEYDOWN && message.message <= WM_SYSCHAR) ||
                (message.message >= WM_MOUSEMOVE && message.message <= WM_MOUSEWHEEL))
                continue;
            DispatchMessage(&message);
            if (!IsWindow(m_owner))
                return false;
        }
        return !Lost() && IsWindow(m_owner) != FALSE;
    }
    void Wait() override { m_backend.Wait(CWindowSystem::Instance().Timers().NextDue()); }

private:
    CX11Backend& m_backend;
    HWND m_owner;
};

std::optional<UINT> CX11Backend::TrackPopupNative(HMENU menu, POINT screen, HWND owner)
{
    if (!Usable())
        return 0u;
    std::vector<CX11PopupMenu::Entry> entries;
    flatten_menu(CWindowSystem::Instance().Menus(), menu, 0, entries);
    CX11PopupMenu popup(m_state->display, std::move(entries));
    MenuOwner menuOwner(*this, owner);
    // The menu's loop takes every event of the connection; Poll, from the messages dispatched
    // meanwhile, must not take them first.
    const bool polling = m_state->polling;
    CX11PopupMenu* const outer = m_state->popup;  // a menu opened from a message of another's loop
    m_state->polling = true;
    m_state->popup = &popup;
    const UINT chosen = popup.Run(screen.x, screen.y, menuOwner);
    m_state->popup = outer;
    m_state->polling = polling;
    // The menu's grab replaced a capture the program holds; it holds it again.
    if (const HWND capture = CWindowSystem::Instance().Input().capture)
        CaptureNative(capture);
    return chosen;
}

void CX11Backend::MessageBoxNative(const char* text, const char* caption)
{
    say_as_the_program(std::string(caption) + ": " + text);
}

void* CX11Backend::DisplayHandle() const
{
    return m_state->display;
}

unsigned long CX11Backend::WindowOf(HWND window) const
{
    return m_state->WindowOf(window);
}

unsigned long CX11Backend::PopupWindow() const
{
    return m_state->popup ? m_state->popup->WindowId() : 0;
}

unsigned long CX11Backend::DefaultVisualId() const
{
    return XVisualIDFromVisual(DefaultVisual(m_state->display, m_state->screen));
}

void CX11Backend::OnNativeDestroyed(HWND window)
{
    // The server reports the windows of one destroy innermost first: the window to destroy is the
    // outermost whose X window went with this one.
    CWindowTable& windows = CWindowSystem::Instance().Windows();
    HWND gone = window;
    for (CWindowState* state = windows.Find(gone); state != nullptr && state->parent != nullptr && Usable();
         state = windows.Find(gone)) {
        XWindowAttributes attributes;
        const Window parent = m_state->WindowOf(state->parent);
        if (parent == 0 || XGetWindowAttributes(m_state->display, parent, &attributes) != 0)
            break;
        gone = state->parent;
    }
    // The whole connection went meanwhile: the next poll ends every window.
    if (m_state->lost)
        return;
    // Those inside draw elsewhere while it is destroyed (its owner may still read what they show),
    // then it goes as if the program had destroyed it: a window manager's close asks first, this
    // cannot.
    ForgetNative(gone);
    DestroyWindow(gone);
}

void CX11Backend::OnConnectionLost()
{
    m_state->lossHandled = true;
    say_as_the_program(std::string("the connection to the X display ") + DisplayString(m_state->display) + " was lost");
    // Every window that was on the display goes as if the program had destroyed it, as when one
    // is destroyed from outside: those inside draw off screen meanwhile, so that what they show
    // last can still be drawn and read.
    CWindowTable& table = CWindowSystem::Instance().Windows();
    std::vector<HWND> topLevels;
    for (const auto& [window, x] : m_state->windows) {
        const CWindowState* state = table.Find(window);
        if (state != nullptr && state->parent == nullptr)
            topLevels.push_back(window);
    }
    m_state->current = None;
    for (HWND window : topLevels) {
        ForgetNative(window);
        if (IsWindow(window))
            DestroyWindow(window);
    }
    m_state->windows.clear();
    m_state->handles.clear();
}

void CX11Backend::ForgetNative(HWND window)
{
    CWindowSystem& system = CWindowSystem::Instance();
    if (const CWindowState* state = system.Windows().Find(window)) {
        const std::vector<HWND> children = state->children;
        for (HWND child : children)
            ForgetNative(child);
    }
    // The maps themselves: a lost connection hides them from every other look-up.
    const auto it = m_state->windows.find(window);
    if (it == m_state->windows.end())
        return;
    m_state->handles.erase(it->second);
    m_state->windows.erase(it);
    system.NotifyNativeWindowLost(window);
}

void CX11Backend::HandleEvent(void* raw)
{
    if (m_state->lost)
        return;
    XEvent& event = *static_cast<XEvent*>(raw);
    CWindowSystem& system = CWindowSystem::Instance();
    const HWND window = m_state->HandleOf(event.xany.window);
    if (event.type == MappingNotify) {
        XRefreshKeyboardMapping(&event.xmapping);
        return;
    }
    if (window == nullptr)
        return;
    switch (event.type) {
    case Expose: {
        const RECT area{event.xexpose.x, event.xexpose.y, event.xexpose.x + event.xexpose.width,
                        event.xexpose.y + event.xexpose.height};
        InvalidateRect(window, &area, FALSE);
        break;
    }
    case ConfigureNotify: {
        CWindowState* state = system.Windows().Find(window);
        if (state == nullptr || event.xconfigure.window != event.xany.window)
            break;
        const LONG width = event.xconfigure.width;
        const LONG height = event.xconfigure.height;
        if (state->parent == nullptr && event.xconfigure.send_event) {
            const LONG w = state->rect.right - state->rect.left;
            const LONG h = state->rect.bottom - state->rect.top;
            state->rect = {event.xconfigure.x, event.xconfigure.y, event.xconfigure.x + w, event.xconfigure.y + h};
        }
        if (state->rect.right - state->rect.left != width || state->rect.bottom - state->rect.top != height) {
            state->rect.right = state->rect.left + width;
            state->rect.bottom = state->rect.top + height;
            SendMessage(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
        }
        break;
    }
    case ButtonPress:
    case ButtonRelease: {
        const bool down = event.type == ButtonPress;
        if (down) {
            m_state->swallowRelease = 0;
        } else if (m_state->swallowRelease == event.xbutton.button) {
            m_state->swallowRelease = 0; // its press closed a menu
            break;
        }
        const POINT screen{event.xbutton.x_root, event.xbutton.y_root};
        const POINT client{event.xbutton.x, event.xbutton.y};
        switch (event.xbutton.button) {
        case Button1:
            input_pointer_button(screen, window, client, PointerButton::Left, down);
            break;
        case Button2:
            input_pointer_button(screen, window, client, PointerButton::Middle, down);
            break;
        case Button3:
            input_pointer_button(screen, window, client, PointerButton::Right, down);
            break;
        case Button4:
        case Button5:
            if (down)
                input_pointer_wheel(screen, window, event.xbutton.button == Button4 ? WHEEL_DELTA : -WHEEL_DELTA);
            break;
        default:
            break;
        }
        break;
    }
    case MotionNotify:
        input_pointer_move(POINT{event.xmotion.x_root, event.xmotion.y_root}, window,
                           POINT{event.xmotion.x, event.xmotion.y});
        if (m_state->current != None && Usable())
            XDefineCursor(m_state->display, event.xany.window, m_state->current);
        break;
    case KeyPress:
    case KeyRelease: {
        const bool down = event.type == KeyPress;
        if (!down && XEventsQueued(m_state->display, QueuedAfterReading) > 0) {
            // Auto-repeat comes as a release and a press at the same moment; the window system
            // knows only repeated presses.
            XEvent next;
            XPeekEvent(m_state->display, &next);
            if (next.type == KeyPress && next.xkey.keycode == event.xkey.keycode && next.xkey.time == event.xkey.time)
                break;
        }
        // The display's modifier state is the truth; a release missed while another client had
        // the focus must not leave a modifier stuck.
        CInputState& input = system.Input();
        const auto sync = [&](UINT shared, UINT left, UINT right, bool held) {
            if (!held) {
                input.keys[shared] &= BYTE(~0x80);
                input.keys[left] &= BYTE(~0x80);
                input.keys[right] &= BYTE(~0x80);
            }
        };
        sync(VK_SHIFT, VK_LSHIFT, VK_RSHIFT, (event.xkey.state & ShiftMask) != 0);
        sync(VK_CONTROL, VK_LCONTROL, VK_RCONTROL, (event.xkey.state & ControlMask) != 0);
        sync(VK_MENU, VK_LMENU, VK_RMENU, (event.xkey.state & Mod1Mask) != 0);
        input.keys[VK_CAPITAL] = BYTE((input.keys[VK_CAPITAL] & 0x80) | ((event.xkey.state & LockMask) ? 1 : 0));
        input.keys[VK_NUMLOCK] = BYTE((input.keys[VK_NUMLOCK] & 0x80) | ((event.xkey.state & Mod2Mask) ? 1 : 0));
        const UINT key = virtual_key_of(event.xkey);
        if (input.focus == nullptr && down)
            SetFocus(window);
        input_key(key, down);
        break;
    }
    case FocusIn:
    case FocusOut: {
        if (event.xfocus.detail == NotifyInferior || event.xfocus.detail == NotifyPointer ||
            event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab)
            break;
        m_state->inFocusEvent = true;
        const HWND focus = system.Input().focus;
        const HWND topLevel = system.Windows().TopLevelOf(window);
        if (event.type == FocusIn && !system.Windows().IsWithin(focus, topLevel))
            SetFocus(window);
        else if (event.type == FocusOut && system.Windows().IsWithin(focus, topLevel))
            SetFocus(nullptr);
        m_state->inFocusEvent = false;
        break;
    }
    case DestroyNotify:
        if (event.xdestroywindow.window == event.xdestroywindow.event)
            OnNativeDestroyed(window);
        break;
    case ClientMessage:
        if (event.xclient.message_type == m_state->protocols && Atom(event.xclient.data.l[0]) == m_state->deleteWindow)
            PostMessage(window, WM_CLOSE, 0, 0);
        break;
    default:
        break;
    }
}
