#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BrowserPage.h"

// After the project's headers: Xlib defines Bool and None as macros.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using namespace std::chrono_literals;

// vantri-browser started in the page folder on the display, its output in a log file.
class WindowedRun {
public:
    WindowedRun(const std::string& folder, const std::string& arguments, const std::string& environment = "")
        : m_log(folder + "/run.log")
    {
        const std::string command = "cd '" + folder + "' && exec env ASAN_OPTIONS=detect_leaks=0 " + environment +
                                    " '" VT_BROWSER_PATH "' " + arguments + " > '" + m_log + "' 2>&1";
        m_pid = ::fork();
        if (m_pid == 0) {
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
    }
    ~WindowedRun()
    {
        if (m_pid > 0 && m_status < 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::unlink(m_log.c_str());
    }
    std::string Output() const
    {
        std::ifstream in(m_log);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool WaitForOutput(const std::string& text, std::chrono::milliseconds limit) const
    {
        for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(20ms))
            if (Output().find(text) != std::string::npos)
                return true;
        return false;
    }
    // The exit status once the program ended by itself; -1 when it was still running at the limit.
    int Wait(std::chrono::milliseconds limit)
    {
        for (auto end = std::chrono::steady_clock::now() + limit; m_status < 0 && std::chrono::steady_clock::now() < end;
             std::this_thread::sleep_for(20ms)) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid)
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        return m_status;
    }
    void Signal(int signal) const { ::kill(m_pid, signal); }

private:
    std::string m_log;
    pid_t m_pid = -1;
    int m_status = -1;
};

// Another client of the display: what a user or a window manager does to the browser's windows.
class DisplayClient {
public:
    DisplayClient() : m_display(XOpenDisplay(nullptr)) {}
    ~DisplayClient()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool Ready() const { return m_display != nullptr; }
    // The top-level window with this title (0 when there is none).
    Window TopLevel(const char* title)
    {
        Window found = 0;
        ForEachChild(DefaultRootWindow(m_display), [&](Window w) {
            char* name = nullptr;
            if (XFetchName(m_display, w, &name) && name) {
                if (std::string(name) == title)
                    found = w;
                XFree(name);
            }
        });
        return found;
    }
    Window FirstChild(Window parent)
    {
        Window found = 0;
        ForEachChild(parent, [&](Window w) { found = found ? found : w; });
        return found;
    }
    // Whether a menu (a mapped window that no window manager places) is on the screen.
    bool MenuShown()
    {
        bool shown = false;
        ForEachChild(DefaultRootWindow(m_display), [&](Window w) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(m_display, w, &attributes) && attributes.override_redirect &&
                attributes.map_state == IsViewable)
                shown = true;
        });
        return shown;
    }
    // A right click in the browser's plug-in window; true once the menu it opens is shown.
    bool OpenContextMenu()
    {
        const Window plugin = FirstChild(TopLevel("Vantri"));
        if (plugin == 0)
            return false;
        RightPress(plugin, 60, 50);
        for (int i = 0; i < 100; ++i, std::this_thread::sleep_for(20ms))
            if (MenuShown())
                return true;
        return false;
    }
    void RightPress(Window window, int x, int y)
    {
        XEvent press{};
        press.type = ButtonPress;
        press.xbutton.window = window;
        press.xbutton.root = DefaultRootWindow(m_display);
        press.xbutton.x = x;
        press.xbutton.y = y;
        press.xbutton.button = Button3;
        press.xbutton.same_screen = True;
        XSendEvent(m_display, window, True, ButtonPressMask, &press);
        XFlush(m_display);
    }
    // The close box of the window's frame, as a window manager reports it.
    void Close(Window window)
    {
        XEvent close{};
        close.xclient.type = ClientMessage;
        close.xclient.window = window;
        close.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
        close.xclient.format = 32;
        close.xclient.data.l[0] = long(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
        close.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, window, False, NoEventMask, &close);
        XFlush(m_display);
    }
    // The window destroyed without asking, as xdotool windowclose or a failing window manager do.
    void Destroy(Window window)
    {
        XDestroyWindow(m_display, window);
        XSync(m_display, False);
    }
    // The connection that made the window closed by the server, as xkill does.
    void Kill(Window window)
    {
        XKillClient(m_display, window);
        XSync(m_display, False);
    }

private:
    template <class F>
    void ForEachChild(Window parent, F f)
    {
        Window root = 0, up = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (!XQueryTree(m_display, parent, &root, &up, &children, &count))
            return;
        for (unsigned i = 0; i < count; ++i)
            f(children[i]);
        if (children)
            XFree(children);
    }

    Display* m_display;
};

int count_of(const std::string& text, const std::string& part, std::size_t from = 0)
{
    int n = 0;
    for (std::size_t at = text.find(part, from); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// A lit yellow ball that stays where it is, seen by a fixed camera.
const char* const kStillBall =
    "<Scene id=\"s\"><SolidCamera id=\"camera\" position=\"0 0 5\" targetPoint=\"0 0 0\" fixed=\"1\"/>"
    "<SolidPointLight id=\"lamp\" position=\"4 8 8\" fixed=\"1\"/>"
    "<Solid id=\"ball\" fixed=\"1\"><GeomSphere id=\"g\" radius=\"1\" color=\"1 0.8 0.1\"/></Solid></Scene>";

// The play command where a display is available (this program runs under a virtual X server):
// the scene plays in a window, on real time.
using PlayWindowTest = BrowserPageTest;

TEST_F(PlayWindowTest, WithADisplayTheScenePlaysInAWindow)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display (xvfb-run is missing)";
    Track("window.png");
    // The X connection's teardown unloads the GL driver, whose own losses LeakSanitizer can then
    // no longer tell from ours; the headless runs check for leaks.
    CommandResult r = run_command("ASAN_OPTIONS=detect_leaks=0 VANTRI_HEADLESS= '" VT_SOURCE_DIR "/scripts/play.sh' '" +
                                  std::string(VT_BROWSER_PATH) + "' '" VT_SOURCE_DIR "/examples/bounce.xml' " +
                                  "--time 1500 --size 200x150 --snapshot '" + Path("window.png") + "'");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("No display"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("playing headless"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("console: hit 1"), std::string::npos) << r.output;
    PngPixels pixels;
    ASSERT_TRUE(pixels.Read(Path("window.png")));
    EXPECT_EQ(pixels.width, 200);
    EXPECT_GT(pixels.CountOtherThanCorner(), 200 * 150 / 10);
}

// A right click opens the context menu and nobody closes it: the page's and the scene's timers
// keep running while it is open, and the time given ends the run with its snapshot. Both timers
// fire every 100 ms, so they fire while the menu is open whenever it opened; a run whose time ran
// out before the menu was open long enough for them to say so (a loaded machine starts slowly)
// is played again with twice the time.
TEST_F(PlayWindowTest, TimersRunAndTheTimeEndsTheRunWhileTheMenuIsOpen)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display (xvfb-run is missing)";
    Write("scene.xml", "<Scene id=\"s\"><Solid id=\"ball\"><GeomSphere id=\"g\"/></Solid>"
                       "<TimerEvent id=\"t\" every=\"100\" handler=\"onLate\"/></Scene>");
    Write("scene.js", "setTimeout(function () { console.log('ready'); }, 100);\n"
                      "setInterval(function () { console.log('tick'); }, 100);\n"
                      "function onLate() { console.log('late'); }\n");
    Track("menu.png");
    bool shown = false;
    for (long time = 4000; time <= 64000 && !shown; time *= 2) {
        SCOPED_TRACE("--time " + std::to_string(time));
        ::unlink(Path("menu.png").c_str());
        WindowedRun run(Folder(), "--log --time " + std::to_string(time) + " --size 200x150 --snapshot menu.png scene.xml");
        ASSERT_TRUE(run.WaitForOutput("console: ready", 20s)) << run.Output();
        DisplayClient client;
        ASSERT_TRUE(client.Ready());
        const bool opened = client.OpenContextMenu();
        const std::size_t openedAt = run.Output().size();
        EXPECT_EQ(run.Wait(std::chrono::milliseconds(time) + 20s), 0) << run.Output();
        const std::string output = run.Output();
        EXPECT_NE(output.find("the last frame is in menu.png"), std::string::npos) << output;
        PngPixels pixels;
        EXPECT_TRUE(pixels.Read(Path("menu.png")));
        shown = opened && count_of(output, "console: tick", openedAt) >= 3 &&
                count_of(output, "console: late", openedAt) >= 3;
    }
    EXPECT_TRUE(shown) << "no run saw the timers fire while the menu was open";
}

// Closing the window ends a run that has no time of its own; the snapshot asked for is the last
// frame the window showed. A window destroyed rather than asked to close (as xdotool windowclose
// or a failing window manager do), or the whole connection to the display closed by the server
// (as xkill does, the context menu open or not), ends the run at once the same way, with the
// status of a run that played.
TEST_F(PlayWindowTest, ClosingOrDestroyingTheWindowWritesTheLastFrame)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display (xvfb-run is missing)";
    Write("scene.xml", kStillBall);
    Write("scene.js", "setTimeout(function () { console.log('ready'); }, 300);\n");
    struct Case {
        const char* snapshot;
        void (DisplayClient::*end)(Window);
        bool menuOpen;
    };
    for (const Case& c : {Case{"closed.png", &DisplayClient::Close, false},
                          Case{"destroyed.png", &DisplayClient::Destroy, false},
                          Case{"killed.png", &DisplayClient::Kill, false},
                          Case{"killed-in-menu.png", &DisplayClient::Kill, true}}) {
        SCOPED_TRACE(c.snapshot);
        Track(c.snapshot);
        WindowedRun run(Folder(), std::string("--log --size 200x150 --snapshot ") + c.snapshot + " scene.xml");
        ASSERT_TRUE(run.WaitForOutput("console: ready", 20s)) << run.Output();
        DisplayClient client;
        ASSERT_TRUE(client.Ready());
        const Window page = client.TopLevel("Vantri");
        ASSERT_NE(page, 0u);
        if (c.menuOpen) {
            ASSERT_TRUE(client.OpenContextMenu()) << run.Output();
        }
        (client.*c.end)(page);
        EXPECT_EQ(run.Wait(20s), 0) << "the run went on without its window: " << run.Output();
        EXPECT_NE(run.Output().find(std::string("the last frame is in ") + c.snapshot), std::string::npos)
            << run.Output();
        // Said as every message of the program is.
        if (c.end == &DisplayClient::Kill) {
            EXPECT_NE(run.Output().find("\nvantri-browser: the connection to the X display "), std::string::npos)
                << run.Output();
        }
        PngPixels pixels;
        ASSERT_TRUE(pixels.Read(Path(c.snapshot)));
        EXPECT_EQ(pixels.width, 200);
        EXPECT_GT(pixels.CountOtherThanCorner(), 100); // the ball
    }
}

// The scene's own window, the plug-in's or a page's control's, destroyed from outside (as
// xdotool getwindowfocus windowclose does: the keyboard focus is there) ends the run as a
// destroyed page window does: at once, with the status of a run that played and its last frame.
TEST_F(PlayWindowTest, DestroyingTheScenesOwnWindowEndsTheRunWithItsLastFrame)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display (xvfb-run is missing)";
    Write("scene.xml", kStillBall);
    Write("scene.js", "setTimeout(function () { console.log('ready'); }, 300);\n");
    Write("page.html", std::string("<html><body><object id=\"vt\" classid=\"clsid:3F1A7C52-8E4B-4D2A-9C6E-5B7D1E2F4A01\" "
                                   "width=\"200\" height=\"150\"><param name=\"XMLID\" value=\"s\"/></object>"
                                   "<xml id=\"s\">") +
                           kStillBall + "</xml><script>setTimeout(function () { console.log('ready'); }, 300);"
                                        "</script></body></html>");
    Track("registry");
    const std::string registry = "VANTRI_REGISTRY='" + Path("registry") + "'";
    CommandResult registered = run_command(registry + " '" VT_REGSVR_PATH "' '" VT_CONTROL_PATH "'");
    ASSERT_EQ(registered.exitCode, 0) << registered.output;
    for (const char* source : {"scene.xml", "page.html"}) {
        SCOPED_TRACE(source);
        Track("child.png");
        ::unlink(Path("child.png").c_str());
        WindowedRun run(Folder(), std::string("--log --size 200x150 --snapshot child.png ") + source, registry);
        ASSERT_TRUE(run.WaitForOutput("console: ready", 20s)) << run.Output();
        DisplayClient client;
        ASSERT_TRUE(client.Ready());
        const Window scene = client.FirstChild(client.TopLevel("Vantri"));
        ASSERT_NE(scene, 0u);
        client.Destroy(scene);
        EXPECT_EQ(run.Wait(20s), 0) << "the run went on without the scene's window: " << run.Output();
        EXPECT_NE(run.Output().find("the last frame is in child.png"), std::string::npos) << run.Output();
        PngPixels pixels;
        ASSERT_TRUE(pixels.Read(Path("child.png"))) << run.Output();
        EXPECT_GT(pixels.CountOtherThanCorner(), 100); // the ball
    }
}

// SIGINT while the context menu is open ends the run as it does without the menu: the menu
// closes, no page script runs after the signal (so none is stopped and reported), and the last
// frame is written. Several runs, since the signal may come at any point of the menu's loop.
TEST_F(PlayWindowTest, StopSignalWhileTheMenuIsOpenEndsTheRunCleanly)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display (xvfb-run is missing)";
    Write("scene.xml", kStillBall);
    Write("scene.js", "setTimeout(function () { console.log('ready'); }, 300);\n"
                      "setInterval(function () { console.log('tick'); }, 20);\n");
    Track("stopped.png");
    for (int attempt = 0; attempt < 4; ++attempt) {
        SCOPED_TRACE("run " + std::to_string(attempt + 1));
        ::unlink(Path("stopped.png").c_str());
        WindowedRun run(Folder(), "--log --size 200x150 --snapshot stopped.png scene.xml");
        ASSERT_TRUE(run.WaitForOutput("console: ready", 20s)) << run.Output();
        DisplayClient client;
        ASSERT_TRUE(client.Ready());
        ASSERT_TRUE(client.OpenContextMenu()) << run.Output();
        // The page's timers run in the menu's loop.
        const std::size_t opened = run.Output().size();
        for (int i = 0; i < 100 && count_of(run.Output(), "console: tick", opened) < 2; ++i)
            std::this_thread::sleep_for(20ms);
        run.Signal(SIGINT);
        EXPECT_EQ(run.Wait(20s), 128 + SIGINT) << run.Output();
        const std::string output = run.Output();
        EXPECT_EQ(output.find("page script error"), std::string::npos) << output;
        EXPECT_EQ(output.find("failed"), std::string::npos) << output;
        EXPECT_NE(output.find("stopped by SIGINT"), std::string::npos) << output;
        EXPECT_NE(output.find("the last frame is in stopped.png"), std::string::npos) << output;
        PngPixels pixels;
        ASSERT_TRUE(pixels.Read(Path("stopped.png"))) << output;
        EXPECT_GT(pixels.CountOtherThanCorner(), 100); // the ball
    }
}

} // namespace
