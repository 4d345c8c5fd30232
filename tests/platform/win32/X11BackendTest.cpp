#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>

#include <dlfcn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <GL/gl.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <xcb/xcb.h>

#include "platform/win32/Win32.h"
#include "platform/win32/Win32Control.h"
#include "platform/win32/WindowSystem.h"
#include "platform/win32/X11Control.h"
#include "platform/wgl/Wgl.h"
#include "platform/wgl/WglControl.h"
#include "support/Watchdog.h"

// Xlib's report that a connection ended (declared in its internal header), as a later call on the
// connection makes it: the connection's error handlers run again.
extern "C" int _XIOError(Display* display);

namespace {

std::vector<MSG> g_messages;

// A window timer's ticks while a popup menu is open; the third injects what should end the menu.
int g_menuTicks = 0;
std::function<void()> g_menuInput;

void menu_timer(HWND, UINT, UINT_PTR, DWORD)
{
    if (++g_menuTicks == 3 && g_menuInput)
        g_menuInput();
}

// What the call writes to standard error.
std::string stderr_of(const std::function<void()>& call)
{
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    std::FILE* capture = std::tmpfile();
    if (saved < 0 || !capture)
        return "cannot capture standard error";
    ::dup2(::fileno(capture), STDERR_FILENO);
    call();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    std::string text;
    std::rewind(capture);
    for (int c; (c = std::fgetc(capture)) != EOF;)
        text += char(c);
    std::fclose(capture);
    return text;
}

LRESULT logging_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_messages.push_back({window, message, wParam, lParam, 0, {}});
    return DefWindowProc(window, message, wParam, lParam);
}

class X11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (win32_start(Win32Backend::X11) != Win32Backend::X11)
            GTEST_SKIP() << "no X display";
        g_messages.clear();
        WNDCLASS windowClass{};
        windowClass.lpfnWndProc = logging_proc;
        windowClass.lpszClassName = "X11Test";
        RegisterClass(&windowClass);
        window = CreateWindow("X11Test", "X11 test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 120, 90, nullptr,
                              nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        display = static_cast<Display*>(x11_display());
        xwindow = x11_window(window);
        ASSERT_NE(xwindow, 0u);
    }
    void TearDown() override { win32_start(Win32Backend::Headless); }

    // Runs the message loop until the condition holds or three seconds have passed.
    bool RunUntil(const std::function<bool()>& condition)
    {
        for (int i = 0; i < 150 && !condition(); ++i)
            win32_run_message_loop_for(20);
        return condition();
    }

    static std::function<bool()> Got(UINT message, std::size_t count = 1)
    {
        return [message, count] {
            std::size_t seen = 0;
            for (const MSG& m : g_messages)
                seen += m.message == message ? 1 : 0;
            return seen >= count;
        };
    }

    static const MSG* First(UINT message)
    {
        for (const MSG& m : g_messages) {
            if (m.message == message)
                return &m;
        }
        return nullptr;
    }

    // An event sent through the server, as a window manager or another client would send it.
    void Send(XEvent& event, long mask)
    {
        event.xany.display = display;
        event.xany.window = xwindow;
        XSendEvent(display, xwindow, True, mask, &event);
        XFlush(display);
    }

    HWND window = nullptr;
    Display* display = nullptr;
    unsigned long xwindow = 0;
};

} // namespace

TEST_F(X11Test, ExposedWindowIsPaintedAndEventsBecomeMessages)
{
    ASSERT_TRUE(RunUntil(Got(WM_PAINT)));

    XEvent press{};
    press.type = ButtonPress;
    press.xbutton.root = DefaultRootWindow(display);
    press.xbutton.x = 10;
    press.xbutton.y = 20;
    press.xbutton.button = Button1;
    press.xbutton.same_screen = True;
    Send(press, ButtonPressMask);
    ASSERT_TRUE(RunUntil(Got(WM_LBUTTONDOWN)));
    EXPECT_EQ(First(WM_LBUTTONDOWN)->lParam, MAKELPARAM(10, 20));
    EXPECT_EQ(First(WM_LBUTTONDOWN)->wParam & MK_LBUTTON, WPARAM(MK_LBUTTON));

    SetFocus(window);
    XEvent key{};
    key.type = KeyPress;
    key.xkey.root = DefaultRootWindow(display);
    key.xkey.keycode = XKeysymToKeycode(display, XK_a);
    key.xkey.same_screen = True;
    Send(key, KeyPressMask);
    ASSERT_TRUE(RunUntil(Got(WM_CHAR)));
    EXPECT_EQ(First(WM_KEYDOWN)->wParam, WPARAM('A'));
    EXPECT_EQ(First(WM_CHAR)->wParam, WPARAM('a'));

    SetTimer(window, 1, 20, nullptr);
    EXPECT_TRUE(RunUntil(Got(WM_TIMER, 3)));

    g_messages.clear();
    MoveWindow(window, 0, 0, 60, 50, TRUE);
    ASSERT_TRUE(Got(WM_SIZE)());
    EXPECT_EQ(First(WM_SIZE)->lParam, MAKELPARAM(60, 50));

    // A size change made outside (by a window manager, say) arrives as a configure event.
    g_messages.clear();
    XResizeWindow(display, xwindow, 70, 40);
    ASSERT_TRUE(RunUntil(Got(WM_SIZE)));
    EXPECT_EQ(First(WM_SIZE)->lParam, MAKELPARAM(70, 40));
    RECT client{};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, 70);
    EXPECT_TRUE(DestroyWindow(window));
    EXPECT_EQ(x11_window(window), 0u);
}

TEST_F(X11Test, WindowSurfaceDrawsAndSwaps)
{
    ASSERT_TRUE(RunUntil(Got(WM_PAINT)));
    const HDC dc = GetDC(window);
    PIXELFORMATDESCRIPTOR request{};
    request.nSize = sizeof request;
    request.nVersion = 1;
    request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    request.cColorBits = 24;
    request.cDepthBits = 24;
    const int format = ChoosePixelFormat(dc, &request);
    ASSERT_GT(format, 0);
    ASSERT_TRUE(SetPixelFormat(dc, format, &request));
    const HGLRC context = wglCreateContext(dc);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(wglMakeCurrent(dc, context));
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    WglImage image;
    ASSERT_TRUE(wgl_read_pixels(image));
    EXPECT_EQ(image.width, 120);
    EXPECT_EQ(image.rgba[0], 255);
    EXPECT_EQ(image.rgba[1], 0);
    EXPECT_TRUE(SwapBuffers(dc));
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context);
    ReleaseDC(window, dc);
}

// On a display a message box's text goes to standard error as it is shown, unless the program
// holds the boxes because it says the same in its own words; either way the box is recorded, as
// held or not. Each line it writes begins with the program's name, as its own messages do; the
// text's further lines stand indented under its first.
TEST_F(X11Test, MessageBoxesGoToStandardErrorUnlessHeld)
{
    CUserDialogs& dialogs = CWindowSystem::Instance().Dialogs();
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held);
        const std::size_t before = dialogs.messageBoxes.size();
        std::string shown;
        {
            const CHeldMessageBoxes holding(held);
            ::testing::internal::CaptureStderr();
            EXPECT_EQ(MessageBox(window, "Invalid Checksum in QEM file", "QEM reader error", MB_OK), IDOK);
            shown = ::testing::internal::GetCapturedStderr();
        }
        EXPECT_EQ(dialogs.messageBoxesHeld, 0);
        const std::string program = program_invocation_short_name;
        EXPECT_EQ(shown, held ? "" : program + ": QEM reader error: Invalid Checksum in QEM file\n");
        ASSERT_EQ(dialogs.messageBoxes.size(), before + 1);
        EXPECT_EQ(dialogs.messageBoxes.back().text, "Invalid Checksum in QEM file");
        EXPECT_EQ(dialogs.messageBoxes.back().held, held);
    }
    ::testing::internal::CaptureStderr();
    MessageBox(window, "expected end of tag 'Solid'\n<Scene><Solid></Scene>\n", "XML Error line 1", MB_OK);
    const std::string program = program_invocation_short_name;
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              program + ": XML Error line 1: expected end of tag 'Solid'\n" + program + ":   <Scene><Solid></Scene>\n");
}

// The context menu as a user meets it: Escape, or a click anywhere outside the menu, closes it
// without passing the click on; a click on an item chooses it. Timers keep running meanwhile.
// The input is sent from a second connection, as the server delivers it: with the menu's grab
// a click outside every window of the program reaches the menu at a point outside it; a click or
// key that reaches the program's own window (no grab could be taken) closes the menu as well.
TEST_F(X11Test, PopupMenuClosesOnEscapeOrAClickOutsideWhileTimersRun)
{
    static constexpr std::array<MenuResourceItem, 3> kItems = {{
        {MF_POPUP | MF_END, 0, "Context"},
        {0, 32768, "&Wireframe"},
        {MF_END, 32772, "About and Help"},
    }};
    static constexpr std::array<MenuResource, 1> kMenus = {{{202, kItems}}};
    const HMENU menu = LoadMenu(win32_register_module("X11MenuTest", kMenus, {}), MAKEINTRESOURCE(202));
    ASSERT_NE(menu, nullptr);
    const HMENU popup = GetSubMenu(menu, 0);
    ASSERT_TRUE(RunUntil(Got(WM_PAINT)));
    Display* input = XOpenDisplay(nullptr);
    ASSERT_NE(input, nullptr);
    const auto send = [input](unsigned long target, XEvent event, long mask) {
        event.xany.display = input;
        event.xany.window = target;
        XSendEvent(input, target, True, mask, &event);
        XFlush(input);
    };
    const auto escape = [&](unsigned long target) {
        XEvent key{};
        key.type = KeyPress;
        key.xkey.root = DefaultRootWindow(input);
        key.xkey.keycode = XKeysymToKeycode(input, XK_Escape);
        key.xkey.same_screen = True;
        send(target, key, KeyPressMask);
    };
    const auto click = [&](unsigned long target, int x, int y, bool release) {
        XEvent button{};
        button.type = ButtonPress;
        button.xbutton.root = DefaultRootWindow(input);
        button.xbutton.x = x;
        button.xbutton.y = y;
        button.xbutton.button = Button1;
        button.xbutton.same_screen = True;
        send(target, button, ButtonPressMask);
        if (release) {
            button.type = ButtonRelease;
            send(target, button, ButtonReleaseMask);
        }
    };
    struct Case {
        const char* what;
        std::function<void()> inject;
        UINT chosen;
    };
    const Case cases[] = {
        {"Escape, the keyboard grabbed by the menu", [&] { escape(x11_popup_window()); }, 0},
        {"Escape in the program's window", [&] { escape(xwindow); }, 0},
        {"a click in the program's window", [&] { click(xwindow, 10, 10, true); }, 0},
        {"a click outside every window of the program", [&] { click(x11_popup_window(), -40, -30, true); }, 0},
        {"a click on the first item", [&] { click(x11_popup_window(), 30, 10, true); }, 32768},
    };
    Watchdog watchdog(std::chrono::seconds(20), "the popup menu test");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_messages.clear();
        g_menuTicks = 0;
        g_menuInput = c.inject;
        SetTimer(window, 7, 20, menu_timer);
        POINT at{60, 40};
        ClientToScreen(window, &at);
        const UINT chosen = UINT(TrackPopupMenu(popup, TPM_RETURNCMD, at.x, at.y, 0, window, nullptr));
        KillTimer(window, 7);
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_GE(g_menuTicks, 3);
        EXPECT_EQ(x11_popup_window(), 0u);
        // Nothing of the click or the key reaches the window, then or later.
        for (int i = 0; i < 5; ++i)
            win32_run_message_loop_for(20);
        EXPECT_EQ(First(WM_LBUTTONDOWN), nullptr);
        EXPECT_EQ(First(WM_LBUTTONUP), nullptr);
        EXPECT_EQ(First(WM_KEYDOWN), nullptr);
    }
    g_menuInput = nullptr;
    XCloseDisplay(input);
    DestroyMenu(menu);
}

namespace {

// A window that another client destroys from outside: in its WM_DESTROY its child, which drew
// on screen before, draws once more and reads back what it drew.
HWND g_drawingChild = nullptr;
HDC g_childDC = nullptr;
HGLRC g_childContext = nullptr;
WglImage g_frameAtDestroy;
bool g_readAtDestroy = false;

LRESULT draws_child_on_destroy(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY && g_drawingChild && IsWindow(g_drawingChild)) {
        // A frame is read once drawn, before its buffers swap.
        glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        g_readAtDestroy = wgl_read_pixels(g_frameAtDestroy);
        SwapBuffers(g_childDC);
    }
    return logging_proc(window, message, wParam, lParam);
}

} // namespace

// A window manager or another client can destroy the program's window without asking it to close
// (xdotool windowclose), or have the server close the program's whole connection (xkill). Either
// way the window is destroyed in the program too, as if it had been closed, and a child that drew
// with OpenGL can still draw, off screen, while its parent is told of its end: what it would have
// shown can be read back. Without a connection the program goes on without windows on the
// display, and its loops still end. The connection's end comes last: it takes the display with it.
TEST_F(X11Test, WindowDestroyedByAnotherClientIsDestroyedAndStillDrawsOffScreen)
{
    WNDCLASS parentClass{};
    parentClass.lpfnWndProc = draws_child_on_destroy;
    parentClass.lpszClassName = "X11DestroyedParent";
    RegisterClass(&parentClass);
    struct Case {
        const char* what;
        void (*end)(Display* other, unsigned long window);
        bool connectionEnds;
    };
    const Case cases[] = {
        {"the window destroyed", [](Display* other, unsigned long x) { XDestroyWindow(other, x); }, false},
        {"the connection killed", [](Display* other, unsigned long x) { XKillClient(other, x); }, true},
    };
    Watchdog watchdog(std::chrono::seconds(30), "the destroyed window test");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HWND parent = CreateWindow("X11DestroyedParent", "destroyed", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                         100, 80, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(parent, nullptr);
        g_drawingChild = CreateWindow("X11Test", "", WS_CHILD | WS_VISIBLE, 10, 10, 64, 48, parent, nullptr, nullptr,
                                      nullptr);
        ASSERT_NE(g_drawingChild, nullptr);
        g_messages.clear();
        ASSERT_TRUE(RunUntil(Got(WM_PAINT)));
        g_childDC = GetDC(g_drawingChild);
        PIXELFORMATDESCRIPTOR request{};
        request.nSize = sizeof request;
        request.nVersion = 1;
        request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        request.cColorBits = 24;
        const int format = ChoosePixelFormat(g_childDC, &request);
        ASSERT_TRUE(SetPixelFormat(g_childDC, format, &request));
        g_childContext = wglCreateContext(g_childDC);
        ASSERT_NE(g_childContext, nullptr);
        ASSERT_TRUE(wglMakeCurrent(g_childDC, g_childContext));
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        SwapBuffers(g_childDC);

        g_messages.clear();
        g_readAtDestroy = false;
        g_frameAtDestroy = {};
        Display* other = XOpenDisplay(nullptr);
        ASSERT_NE(other, nullptr);
        c.end(other, x11_window(parent));
        XSync(other, False);
        XCloseDisplay(other);
        if (c.connectionEnds) {
            // A frame drawn before the program knows: the drawing's requests go through the
            // connection's other client library, which meets the loss first.
            glClear(GL_COLOR_BUFFER_BIT);
            SwapBuffers(g_childDC);
        }
        const bool destroyed = RunUntil([parent] { return !IsWindow(parent); });
        EXPECT_TRUE(destroyed) << "the program plays on without its window";
        EXPECT_FALSE(IsWindow(g_drawingChild));
        EXPECT_NE(First(WM_DESTROY), nullptr);
        EXPECT_TRUE(g_readAtDestroy);
        EXPECT_EQ(g_frameAtDestroy.width, 64);
        EXPECT_EQ(g_frameAtDestroy.height, 48);
        if (g_frameAtDestroy.rgba.size() >= 4) {
            EXPECT_EQ(g_frameAtDestroy.rgba[0], 0);
            EXPECT_EQ(g_frameAtDestroy.rgba[1], 255);
        }
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(g_childContext);
        g_drawingChild = nullptr;
        g_childDC = nullptr;
        if (!destroyed)
            DestroyWindow(parent);
        if (c.connectionEnds) {
            // Every window that was on the display went with it; windows made now have none, and
            // loops with nothing left to wait for end.
            EXPECT_FALSE(IsWindow(window));
            const HWND later = CreateWindow("X11Test", "later", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 50, 40,
                                            nullptr, nullptr, nullptr, nullptr);
            ASSERT_NE(later, nullptr);
            EXPECT_EQ(x11_window(later), 0u);
            EXPECT_EQ(win32_run_message_loop_for(50).end, Win32LoopEnd::TimeUp);
            EXPECT_EQ(win32_run_message_loop().end, Win32LoopEnd::Idle);
            EXPECT_TRUE(DestroyWindow(later));
            // The lost connection is let go without asking anything of it: Xlib found the loss
            // as it took the connection back from the drawing's library, and would refuse every
            // request with a message of its own.
            const std::string said = stderr_of([] { win32_start(Win32Backend::Headless); });
            EXPECT_EQ(said.find("Xlib"), std::string::npos) << said;
        }
    }
}

// A quit asked from a signal handler ends the popup menu's loop at its next turn, and every loop
// after it, without dispatching anything more: the program is stopping.
TEST_F(X11Test, QuitFromASignalClosesThePopupMenuAndDispatchesNothingMore)
{
    static constexpr std::array<MenuResourceItem, 2> kItems = {{
        {MF_POPUP | MF_END, 0, "Context"},
        {MF_END, 32768, "&Wireframe"},
    }};
    static constexpr std::array<MenuResource, 1> kMenus = {{{202, kItems}}};
    const HMENU menu = LoadMenu(win32_register_module("X11QuitMenuTest", kMenus, {}), MAKEINTRESOURCE(202));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(RunUntil(Got(WM_PAINT)));
    Watchdog watchdog(std::chrono::seconds(20), "the menu's quit test");
    g_messages.clear();
    g_menuTicks = 0;
    g_menuInput = [this] {
        PostMessage(window, WM_USER, 0, 0);
        win32_quit_async(5);
    };
    SetTimer(window, 7, 20, menu_timer);
    POINT at{60, 40};
    ClientToScreen(window, &at);
    EXPECT_EQ(TrackPopupMenu(GetSubMenu(menu, 0), TPM_RETURNCMD, at.x, at.y, 0, window, nullptr), 0);
    EXPECT_EQ(g_menuTicks, 3);
    EXPECT_EQ(x11_popup_window(), 0u);
    const Win32LoopResult after = win32_run_message_loop_for(200);
    EXPECT_EQ(after.end, Win32LoopEnd::Quit);
    EXPECT_EQ(after.exitCode, 5);
    EXPECT_EQ(g_menuTicks, 3);
    EXPECT_EQ(First(WM_USER), nullptr);
    KillTimer(window, 7);
    g_menuInput = nullptr;
    DestroyMenu(menu);
}

namespace {

// A window that draws one frame with OpenGL on the backend's connection: the frame's image goes
// to the server as it is shown.
struct DrawingWindow {
    HWND window = nullptr;
    HDC dc = nullptr;
    HGLRC context = nullptr;

    bool Open()
    {
        window = CreateWindow("X11Test", "drawing", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 120, 90, nullptr, nullptr,
                              nullptr, nullptr);
        dc = window ? GetDC(window) : nullptr;
        PIXELFORMATDESCRIPTOR request{};
        request.nSize = sizeof request;
        request.nVersion = 1;
        request.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
        request.cColorBits = 24;
        const int format = dc ? ChoosePixelFormat(dc, &request) : 0;
        if (format <= 0 || !SetPixelFormat(dc, format, &request))
            return false;
        context = wglCreateContext(dc);
        return context && wglMakeCurrent(dc, context);
    }
    void Draw()
    {
        glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        SwapBuffers(dc);
    }

    ~DrawingWindow()
    {
        wglMakeCurrent(nullptr, nullptr);
        if (context)
            wglDeleteContext(context);
    }
};

// A request made and sent through xcb, as Mesa's drawing makes its own on the connection it
// shares with Xlib: xcb then holds the connection, and is the one to meet a loss. True when sent
// (or refused for the loss).
bool request_through_xcb(Display* display)
{
    void* x11xcb = ::dlopen("libX11-xcb.so.1", RTLD_NOW | RTLD_LOCAL);
    void* xcb = ::dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    const auto connection_of = reinterpret_cast<xcb_connection_t* (*)(Display*)>(
        x11xcb ? ::dlsym(x11xcb, "XGetXCBConnection") : nullptr);
    const auto no_operation = reinterpret_cast<decltype(&xcb_no_operation)>(xcb ? ::dlsym(xcb, "xcb_no_operation") : nullptr);
    const auto flush = reinterpret_cast<decltype(&xcb_flush)>(xcb ? ::dlsym(xcb, "xcb_flush") : nullptr);
    if (!connection_of || !no_operation || !flush)
        return false;
    xcb_connection_t* connection = connection_of(display);
    no_operation(connection);
    flush(connection);
    return true;
}

// What the program does once the server has closed its end of the connection, before the
// program has read that it did.
struct AfterTheServersEnd {
    const char* what;
    bool killed; // the server closed the connection (xkill); else only writes to it fail
    void (*step)(DrawingWindow& drawing);
};

// In a process of its own, with SIGPIPE as a shell leaves it (the default: the end of the
// process): a window that drew a frame (Mesa's drawing, which shares the connection, holds it
// then), the server's end of the connection gone, and the step. True when the program went on
// and found the connection lost.
bool step_after_the_servers_end(const AfterTheServersEnd& c)
{
    std::signal(SIGPIPE, SIG_DFL);
    if (win32_start(Win32Backend::X11) != Win32Backend::X11)
        return false;
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = DefWindowProc;
    windowClass.lpszClassName = "X11Test";
    RegisterClass(&windowClass);
    bool lost = false;
    {
        DrawingWindow drawing;
        if (!drawing.Open())
            return false;
        drawing.Draw();
        for (int i = 0; i < 5; ++i)
            win32_run_message_loop_for(20);
        drawing.Draw();
        Display* const display = static_cast<Display*>(x11_display());
        if (c.killed) {
            Display* other = XOpenDisplay(nullptr);
            if (!other)
                return false;
            XKillClient(other, x11_window(drawing.window));
            XSync(other, False);
            XCloseDisplay(other);
            // The drawing's side of the connection meets the loss first.
            if (!request_through_xcb(display))
                return false;
        } else {
            // A write to the server fails from now on, as it does once the server has closed its end.
            ::shutdown(ConnectionNumber(display), SHUT_WR);
        }
        c.step(drawing);
        for (int i = 0; i < 50 && !x11_connection_lost(); ++i)
            win32_run_message_loop_for(20);
        lost = x11_connection_lost();
    }
    // The backend goes and the program goes on.
    win32_start(Win32Backend::Headless);
    return lost;
}

} // namespace

// A connection that the server has closed (the server killed, the connection cut by xkill) is
// lost however the program meets it first: a frame's image written to it (Mesa's PutImage), or a
// request of its own (a window made, a cursor set ...), for which Xlib first takes the
// connection back from the drawing. Never SIGPIPE, which would end the program without a word
// and without its snapshot, nor a request that Xlib, finding the loss as it takes the connection
// back, has no room for.
TEST(X11LostConnection, AConnectionTheServerClosedIsLostHoweverTheProgramMeetsIt)
{
    Display* probe = XOpenDisplay(nullptr);
    if (!probe)
        GTEST_SKIP() << "no X display";
    XCloseDisplay(probe);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const AfterTheServersEnd cases[] = {
        {"a frame drawn, its writes failing", false, [](DrawingWindow& d) { d.Draw(); }},
        {"a frame drawn on a killed connection", true, [](DrawingWindow& d) { d.Draw(); }},
        {"a window made", true,
         [](DrawingWindow&) {
             CreateWindow("X11Test", "later", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 50, 40, nullptr, nullptr,
                          nullptr, nullptr);
         }},
        {"the cursor set", true, [](DrawingWindow&) { SetCursor(LoadCursor(nullptr, IDC_HAND)); }},
        {"the window moved", true, [](DrawingWindow& d) { MoveWindow(d.window, 5, 5, 100, 80, TRUE); }},
        {"the mouse captured", true, [](DrawingWindow& d) { SetCapture(d.window); }},
    };
    for (const AfterTheServersEnd& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(std::_Exit(step_after_the_servers_end(c) ? 0 : 3), ::testing::ExitedWithCode(0), "");
    }
}

// A connection the server closed stays with the process once its backend has gone (closing it
// would send requests that Xlib refuses, each with a line of its own). Should Xlib report its end
// again, nothing of the backend that is gone is reached.
TEST_F(X11Test, ALostConnectionThatOutlivesItsBackendReachesNothingOfIt)
{
    ASSERT_TRUE(RunUntil(Got(WM_PAINT)));
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XKillClient(other, xwindow);
    XSync(other, False);
    XCloseDisplay(other);
    ASSERT_TRUE(RunUntil([] { return x11_connection_lost(); }));
    Display* const lost = display;
    win32_start(Win32Backend::Headless);
    // Under the address sanitizer a handler that reaches the freed backend ends the program here.
    _XIOError(lost);
    EXPECT_EQ(x11_display(), nullptr);
}
