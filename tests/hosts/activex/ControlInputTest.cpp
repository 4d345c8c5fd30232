/*
 * Tests how the control turns window input into scene events, menus, dialogs and zoom changes.
 * Each test sends mouse, wheel, key or context-menu messages to the control's headless window. It
 * then checks which scene handlers the page was asked to run, how many popup menus or dialogs
 * appeared, and how the renderer's zoom moved. The fixture loads kInputScene through VTSetSource
 * on an active control in a complete page, then clears the page window's log. That way Scripts
 * counts only the execScript lines the test itself caused, matching each handler by its name
 * followed by "(".
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "FakePage.h"
#include "hosts/activex/ControlView.h"
#include "platform/com/Bstr.h"
#include "platform/win32/HeadlessControl.h"
#include "platform/win32/Win32.h"
#include "player/Renderer.h"

namespace {

// A box in the middle of the view with a right-button handler; the scene's own handlers for the
// middle button, the wheel and keys.
constexpr const char* kInputScene = R"(<Scene id="world">
  <SolidCamera id="camera" position="0 0 10" targetPoint="0 0 0" fixed="1"/>
  <Solid id="box" fixed="1">
    <GeomCube id="boxShape" length="4"/>
    <VolBox id="boxVolume" lengthX="4" lengthY="4" lengthZ="4"/>
    <UserEvent id="rup" eventType="right_click_up" handler="onRight"/>
  </Solid>
  <UserEvent id="mdown" eventType="middle_click_down" handler="onMiddleDown"/>
  <UserEvent id="mup" eventType="middle_click_up" handler="onMiddleUp"/>
  <UserEvent id="wheel" eventType="mouse_wheel" handler="onWheel"/>
  <UserEvent id="help" eventType="key_down" key="f1" handler="onF1"/>
  <UserEvent id="f2" eventType="key_down" key="f2" handler="onF2"/>
  <UserEvent id="letter" eventType="key_down" key="a" handler="onA"/>
</Scene>)";

// The camera looks head on at the box's middle, so kBoxX/kBoxY land on the box. Near the corner at
// kEmptyX/kEmptyY the tests expect no solid, which is why a click there finds no right-button
// handler.
constexpr int kBoxX = 100, kBoxY = 50; // the middle of the 200 x 100 control
constexpr int kEmptyX = 3, kEmptyY = 3;

// Counts, for each script the page runs, the dialogs shown before it.
class OrderHost : public CPageScriptHost {
public:
    // Records the code with the number of headless dialogs open at that moment, so a later check
    // can tell whether a script ran before or after a dialog appeared. Reporting success lets the
    // page carry on as usual.
    bool RunScript(const std::string& code, std::string&) override
    {
        runs.emplace_back(code, headless_dialogs().size());
        return true;
    }
    // This host only watches scripts: timers get a fixed id of 1 and status texts are dropped.
    std::int32_t StartTimer(const std::string&, std::int32_t, bool) override { return 1; }
    void StopTimer(std::int32_t) override {}
    void SetStatus(const std::string&) override {}
    // One entry per RunScript call, in call order: the code and how many dialogs were shown before
    // it.
    std::vector<std::pair<std::string, std::size_t>> runs;
};

class ControlInputTest : public ::testing::Test {
protected:
    // The page is marked complete before activation so that setting the source builds the scene at
    // once; the asserts stop the test when the scene or the window is missing.
    void SetUp() override
    {
        page.AddFile("input.xml", kInputScene);
        page.CreateControl();
        page.Document().SetReadyState("complete");
        ASSERT_EQ(page.Activate(), S_OK);
        BstrPtr source = make_bstr("input.xml");
        page.control->Scripting().VTSetSource(source.get());
        ASSERT_NE(page.control->GetScene(), nullptr);
        window = page.control->GetControlWindow();
        ASSERT_TRUE(window);
        // Drops whatever loading logged, so each test's handler counts start from zero.
        page.Window().ClearLog();
    }

    // Matching the name with "(" keeps a handler from being counted for another whose name starts
    // the same way; for example, onF would not match a line calling onF1(.
    std::size_t Scripts(const std::string& handler) const
    {
        std::size_t n = 0;
        for (const auto& line : page.Log("execScript: "))
            n += line.find(handler + "(") != std::string::npos;
        return n;
    }

    // Takes a put_ member of the scripting interface, such as &IVantri::put_EXAMINER, and calls it
    // with the text as a BSTR that lives until the call returns.
    void SetText(HRESULT (IVantri::*put)(BSTR), const char* value)
    {
        BstrPtr text = make_bstr(value);
        (page.control->Scripting().*put)(text.get());
    }

    // The renderer is reached through the view, which has one only while the control is active.
    float Zoom() const { return page.control->GetControlView()->GetRenderer()->GetZoom(); }

    FakePage page;
    HWND window = nullptr;
};

TEST_F(ControlInputTest, RightButtonRaisesItsEventBeforeAnyMenu)
{
    struct Case {
        const char* name;
        const char* contextMenu;
        int x, y;
        std::size_t scripts;
        std::size_t menus;
    };
    // On the box, one press and release runs the right_click_up handler's script twice and no menu
    // opens, whatever CONTEXTMENU says. Off the box, nothing runs and a menu opens only with
    // CONTEXTMENU ON.
    const Case cases[] = {
        {"handler, menu on", "ON", kBoxX, kBoxY, 2, 0},
        {"handler, menu off", "OFF", kBoxX, kBoxY, 2, 0},
        {"no handler, menu on", "ON", kEmptyX, kEmptyY, 0, 1},
        {"no handler, menu off", "OFF", kEmptyX, kEmptyY, 0, 0},
    };
    for (const Case& c : cases) {
        SetText(&IVantri::put_CONTEXTMENU, c.contextMenu);
        // Cleared after setting CONTEXTMENU, so each case counts only its own click's scripts.
        page.Window().ClearLog();
        // The list of popup menus only grows over the loop, so each case checks the difference
        // from this count.
        std::size_t menus = headless_popup_menus().size();
        headless_mouse_down(window, HeadlessButton::Right, c.x, c.y);
        headless_mouse_up(window, HeadlessButton::Right, c.x, c.y);
        EXPECT_EQ(Scripts("onRight"), c.scripts) << c.name;
        EXPECT_EQ(headless_popup_menus().size() - menus, c.menus) << c.name;
    }
}

TEST_F(ControlInputTest, MiddleButtonRaisesDownAndUpEvents)
{
    // The down event runs its handler at once, before any up arrives, and the up handler stays at
    // zero until the release.
    headless_mouse_down(window, HeadlessButton::Middle, kEmptyX, kEmptyY);
    EXPECT_EQ(Scripts("onMiddleDown"), 1u);
    EXPECT_EQ(Scripts("onMiddleUp"), 0u);
    headless_mouse_up(window, HeadlessButton::Middle, kEmptyX, kEmptyY);
    EXPECT_EQ(Scripts("onMiddleUp"), 1u);
}

TEST_F(ControlInputTest, WheelZoomsOnlyInExaminerModeAndStaysAboveZero)
{
    float start = Zoom();
    // Outside examiner mode a wheel turn leaves the zoom as it is but still raises the scene's
    // mouse_wheel event.
    headless_mouse_wheel(window, kEmptyX + 10, kEmptyY + 10, 120);
    EXPECT_EQ(Zoom(), start);
    EXPECT_EQ(Scripts("onWheel"), 1u);

    SetText(&IVantri::put_EXAMINER, "on");
    headless_mouse_wheel(window, kEmptyX + 10, kEmptyY + 10, 120);
    // In examiner mode one forward notch of 120 divides the zoom by 1.5, and a backward notch of
    // -120 multiplies it back; for example, 3 goes to 2 and back to 3. The float comparison allows
    // for rounding.
    EXPECT_FLOAT_EQ(Zoom(), start / 1.5f);
    headless_mouse_wheel(window, kEmptyX + 10, kEmptyY + 10, -120);
    EXPECT_FLOAT_EQ(Zoom(), start);
    EXPECT_EQ(Scripts("onWheel"), 3u);

    // Small backward turns shrink the zoom (factor 0.0125 each): it stops at the floor.
    for (int i = 0; i < 40; ++i)
        headless_mouse_wheel(window, kEmptyX + 10, kEmptyY + 10, -1);
    // Exact equality: the zoom is held at kMinimumZoom rather than only approaching it.
    EXPECT_EQ(Zoom(), CControlView::kMinimumZoom);
    // Small forward turns enlarge it: it stays a finite number.
    for (int i = 0; i < 40; ++i)
        headless_mouse_wheel(window, kEmptyX + 10, kEmptyY + 10, 1);
    // Forty small forward turns must not run the zoom up to infinity or NaN, nor down to zero or
    // below.
    EXPECT_TRUE(std::isfinite(Zoom()));
    EXPECT_GT(Zoom(), 0.0f);
}

TEST_F(ControlInputTest, ContextMenuKeyOpensTheMenuAtTheTopLeftCorner)
{
    std::size_t menus = headless_popup_menus().size();
    // A WM_CONTEXTMENU whose lParam holds -1, -1 is how Windows reports a menu opened from the
    // keyboard. With no mouse position, the control places the menu at its client area's top-left
    // corner, in screen coordinates.
    SendMessage(window, WM_CONTEXTMENU, WPARAM(window), MAKELPARAM(-1, -1));
    ASSERT_EQ(headless_popup_menus().size(), menus + 1);
    POINT corner{0, 0};
    ClientToScreen(window, &corner);
    EXPECT_EQ(headless_popup_menus().back().screen.x, corner.x);
    EXPECT_EQ(headless_popup_menus().back().screen.y, corner.y);
}

TEST_F(ControlInputTest, RendererChoicesChangeNothing)
{
    // For each of these two menu commands, a right-button release off the box opens a menu that
    // returns the command, yet RENDERER still reads "OpenGL".
    for (UINT command : {32773u, 32774u}) {
        headless_set_menu_choice(command);
        headless_mouse_up(window, HeadlessButton::Right, kEmptyX, kEmptyY);
        EXPECT_EQ(headless_popup_menus().back().command, command);
        BSTR renderer = nullptr;
        page.control->Scripting().get_RENDERER(&renderer);
        EXPECT_EQ(bstr_to_ansi(BstrPtr(renderer).get()), "OpenGL");
    }
    // Sets the headless menu choice back to 0 so it does not carry into later tests.
    headless_set_menu_choice(0);
}

TEST_F(ControlInputTest, F1ReachesTheSceneBeforeTheAboutDialog)
{
    // The host is a local, so it is taken off the page window at the end of the test.
    OrderHost host;
    page.Window().SetScriptHost(&host);
    SetFocus(window);
    // Focus must be on the control window for the key to reach it. One F1 press runs the scene's
    // f1 handler and shows dialog 105, the one ShowAbout records.
    headless_key_down(VK_F1);
    ASSERT_EQ(headless_dialogs().size(), 1u);
    EXPECT_EQ(headless_dialogs()[0].id, 105u);
    std::size_t f1Runs = 0;
    // Each recorded onF1 run must have seen no dialog yet, which shows the scene heard the key
    // before the dialog opened.
    for (const auto& [code, dialogsBefore] : host.runs) {
        if (code.find("onF1(") != std::string::npos) {
            ++f1Runs;
            EXPECT_EQ(dialogsBefore, 0u);
        }
    }
    EXPECT_EQ(f1Runs, 1u);
    headless_key_up(VK_F1);
    // Releasing F1 shows the dialog a second time.
    EXPECT_EQ(headless_dialogs().size(), 2u);
    page.Window().SetScriptHost(nullptr);
}

TEST_F(ControlInputTest, AltKeysReachTheSceneWithoutACharacter)
{
    // WM_SYSKEYDOWN is how keys arrive while Alt is held. F2 still reaches its key_down handler,
    // but 'A' raises nothing, since a held Alt gives no character.
    SendMessage(window, WM_SYSKEYDOWN, 'A', 0);
    SendMessage(window, WM_SYSKEYDOWN, 0x71 /* F2 */, 0);
    EXPECT_EQ(Scripts("onA"), 0u);
    EXPECT_EQ(Scripts("onF2"), 1u);
    // The same letter pressed without Alt, with focus on the window, does run its handler.
    SetFocus(window);
    headless_key_down('A');
    EXPECT_EQ(Scripts("onA"), 1u);
    headless_key_up('A');
}

} // namespace
