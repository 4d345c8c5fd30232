#include <gtest/gtest.h>

#include <functional>

#include <GL/gl.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "platform/win32/Win32.h"
#include "platform/win32/Win32Control.h"
#include "platform/win32/X11Control.h"
#include "platform/wgl/Wgl.h"
#include "platform/wgl/WglControl.h"

namespace {

std::vector<MSG> g_messages;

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
