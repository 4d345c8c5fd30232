/*
 * Tests the headless Win32 input layer: synthetic pointer, wheel and key events go in through the
 * headless_* calls, and MessageLog records which window receives each message with its wParam and
 * lParam. Each test starts from MessageLog::Reset with a page window at screen 100,100, 300 by
 * 200, holding a 100 by 80 plug-in window at 10,10, so plug-in coordinates plus 110 give screen
 * coordinates. The tests check delivery order, hit-testing, capture, modifier flags, focus, key
 * state, US-layout character translation through ToAscii and cursor handles.
 */
#include <gtest/gtest.h>

#include "MessageLog.h"

namespace {

class InputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MessageLog::Reset();
        page = MessageLog::Create(100, 100, 300, 200);
        plugin = MessageLog::Create(10, 10, 100, 80, page);
    }

    HWND page = nullptr;
    HWND plugin = nullptr;
};

} // namespace

TEST_F(InputTest, PointerMessagesGoToTheWindowUnderThePointerInOrder)
{
    // Coordinates are relative to the window passed in; the event goes to whichever window lies
    // under that point.
    headless_mouse_move(plugin, 5, 6);
    headless_mouse_down(plugin, HeadlessButton::Left, 5, 6);
    headless_mouse_up(plugin, HeadlessButton::Left, 5, 6);
    const std::vector<LoggedMessage> log = MessageLog::Messages();
    std::vector<UINT> forPlugin;
    for (const LoggedMessage& m : log) {
        if (m.window == plugin)
            forPlugin.push_back(m.message);
    }
    // Each pointer event is preceded by WM_SETCURSOR for the window under it, and the press adds
    // WM_MOUSEACTIVATE before its button message; the plain move has none.
    EXPECT_EQ(forPlugin, (std::vector<UINT>{WM_SETCURSOR, WM_MOUSEMOVE, WM_MOUSEACTIVATE, WM_SETCURSOR, WM_LBUTTONDOWN,
                                            WM_LBUTTONUP}));
    const std::vector<LoggedMessage> downs = MessageLog::Only(WM_LBUTTONDOWN);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].lParam, MAKELPARAM(5, 6));
    // wParam holds the buttons down after the event: the left button during its own press, nothing
    // after the release.
    EXPECT_EQ(downs[0].wParam, MK_LBUTTON);
    EXPECT_EQ(MessageLog::Only(WM_LBUTTONUP)[0].wParam, 0u);
    // The press activated the page: its top-level window took the focus.
    EXPECT_EQ(GetFocus(), page);
}

TEST_F(InputTest, CapturedPointerOutsideArrivesPackedAsUnsignedWords)
{
    headless_mouse_move(plugin, -5, -3); // over the page, not the plug-in
    ASSERT_FALSE(MessageLog::Only(WM_MOUSEMOVE).empty());
    // Plug-in-relative -5,-3 is page-relative 5,7, outside the plug-in, so the page gets the move.
    EXPECT_EQ(MessageLog::Only(WM_MOUSEMOVE)[0].window, page);

    MessageLog::Messages().clear();
    // SetCapture returns the previous capture window, and there is none here.
    EXPECT_EQ(SetCapture(plugin), nullptr);
    headless_mouse_move(plugin, -5, -3);
    headless_mouse_move(plugin, 500, 20); // off the page too
    const std::vector<LoggedMessage> moves = MessageLog::Only(WM_MOUSEMOVE);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].window, plugin);
    // Coordinates are packed as 16-bit words: -5 becomes 65536 - 5 = 65531 and -3 becomes 65533,
    // and GET_X_LPARAM sign-extends the low word back to -5.
    EXPECT_EQ(LOWORD(moves[0].lParam), 65531);
    EXPECT_EQ(HIWORD(moves[0].lParam), 65533);
    EXPECT_EQ(GET_X_LPARAM(moves[0].lParam), -5);
    // 500 is beyond the page's right edge, yet the move still reaches the capturing plug-in.
    EXPECT_EQ(LOWORD(moves[1].lParam), 500);
    EXPECT_TRUE(MessageLog::Only(WM_SETCURSOR).empty()); // the capture owner keeps its cursor

    EXPECT_TRUE(ReleaseCapture());
    // Releasing capture tells the old owner exactly once, through WM_CAPTURECHANGED.
    ASSERT_EQ(MessageLog::Only(WM_CAPTURECHANGED).size(), 1u);
    EXPECT_EQ(MessageLog::Only(WM_CAPTURECHANGED)[0].window, plugin);
    EXPECT_EQ(GetCapture(), nullptr);

    // Nothing is under a point off every window.
    MessageLog::Messages().clear();
    // Plug-in-relative 1000,1000 is screen 1110,1110, outside the page's 100 to 400 by 100 to 300,
    // so no message is sent at all.
    headless_mouse_move(plugin, 1000, 1000);
    EXPECT_TRUE(MessageLog::Messages().empty());
}

TEST_F(InputTest, ModifiersMiddleButtonRightButtonAndWheel)
{
    // Keyboard focus decides where the wheel goes later in this test.
    SetFocus(plugin);
    MessageLog::Messages().clear();
    headless_key_down(VK_SHIFT);
    headless_mouse_move(plugin, 1, 2);
    // Held modifiers appear in the pointer message's wParam, here shift alone.
    EXPECT_EQ(MessageLog::Only(WM_MOUSEMOVE)[0].wParam, MK_SHIFT);
    headless_key_up(VK_SHIFT);

    headless_mouse_down(plugin, HeadlessButton::Middle, 3, 4);
    headless_mouse_up(plugin, HeadlessButton::Middle, 3, 4);
    EXPECT_EQ(MessageLog::Only(WM_MBUTTONDOWN)[0].wParam, MK_MBUTTON);
    EXPECT_EQ(MessageLog::Only(WM_MBUTTONUP).size(), 1u);

    // The default handling of a right release asks for the context menu, in screen coordinates.
    headless_mouse_down(plugin, HeadlessButton::Right, 7, 8);
    headless_mouse_up(plugin, HeadlessButton::Right, 7, 8);
    EXPECT_EQ(MessageLog::Only(WM_RBUTTONDOWN).size(), 1u);
    const std::vector<LoggedMessage> menus = MessageLog::Only(WM_CONTEXTMENU);
    ASSERT_FALSE(menus.empty());
    EXPECT_EQ(menus[0].window, plugin);
    // In screen coordinates 7 + 10 + 100 = 117 and 8 + 10 + 100 = 118.
    EXPECT_EQ(menus[0].lParam, MAKELPARAM(117, 118));

    // The wheel goes to the focus window with the screen position and a signed delta.
    headless_mouse_wheel(page, 50, 50, -WHEEL_DELTA);
    const std::vector<LoggedMessage> wheels = MessageLog::Only(WM_MOUSEWHEEL);
    ASSERT_FALSE(wheels.empty());
    // Sent over the page at page-relative 50,50 but delivered to the focused plug-in, with lParam
    // in screen terms, 100 + 50 = 150.
    EXPECT_EQ(wheels[0].window, plugin);
    // GET_WHEEL_DELTA_WPARAM reads the signed high word, so one notch down is -120.
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[0].wParam), -120);
    EXPECT_EQ(wheels[0].lParam, MAKELPARAM(150, 150));
}

TEST_F(InputTest, KeysReachTheFocusWindowWithStateScanCodeAndCharacter)
{
    headless_key_press('A'); // no focus: nobody hears it
    EXPECT_TRUE(MessageLog::Messages().empty());

    SetFocus(plugin);
    MessageLog::Messages().clear();
    headless_key_down(VK_SHIFT);
    // GetKeyState is negative while the key is down, because the high bit of its result marks the
    // down state.
    EXPECT_LT(GetKeyState(VK_SHIFT), 0);
    headless_key_down('A');
    headless_key_up('A');
    headless_key_up(VK_SHIFT);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
    // Shift gives only WM_KEYDOWN and WM_KEYUP; A adds one WM_CHAR between its own down and up.
    EXPECT_EQ(MessageLog::Sequence(), (std::vector<UINT>{WM_KEYDOWN, WM_KEYDOWN, WM_CHAR, WM_KEYUP, WM_KEYUP}));
    const std::vector<LoggedMessage>& log = MessageLog::Messages();
    EXPECT_EQ(log[1].wParam, WPARAM('A'));
    EXPECT_EQ((log[1].lParam >> 16) & 0xff, 0x1E); // the scan code of A
    // The WM_CHAR carries 'A', not 'a', because shift was held.
    EXPECT_EQ(log[2].wParam, WPARAM('A'));
    // Bit 31 of lParam is the transition bit.
    EXPECT_NE(log[3].lParam & (LPARAM(1) << 31), 0); // released
    EXPECT_EQ(log[0].wParam, WPARAM(VK_SHIFT));

    // With Alt the keys are system keys.
    MessageLog::Messages().clear();
    headless_key_down(VK_MENU);
    headless_key_press('X');
    headless_key_up(VK_MENU);
    // Both the Alt down and the X down arrive as WM_SYSKEYDOWN, hence two, and no plain WM_KEYDOWN
    // arrives.
    EXPECT_EQ(MessageLog::Only(WM_SYSKEYDOWN).size(), 2u);
    EXPECT_TRUE(MessageLog::Only(WM_KEYDOWN).empty());
}

TEST_F(InputTest, CapsLockToggles)
{
    headless_key_press(VK_CAPITAL);
    // Bit 0 of GetKeyState is the toggle, flipped by each full press of Caps Lock.
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 1);
    headless_key_press(VK_CAPITAL);
    EXPECT_EQ(GetKeyState(VK_CAPITAL) & 1, 0);
}

// One ToAscii case: the key, the keys held in the keyboard state, and the expected character.
struct Translation {
    UINT key;
    std::vector<UINT> held; // keys down (VK_CAPITAL: toggled on)
    int character;          // -1: none
};

class ToAsciiTest : public ::testing::TestWithParam<Translation> {};

TEST_P(ToAsciiTest, UsLayout)
{
    const Translation& t = GetParam();
    BYTE state[256] = {};
    for (UINT key : t.held)
        state[key] = key == VK_CAPITAL ? 0x01 : 0x80;
    WORD character = 0;
    // The scan code comes from MapVirtualKey; ToAscii returns how many characters it wrote, 0 or 1
    // in these cases.
    const int made = ToAscii(t.key, MapVirtualKey(t.key, MAPVK_VK_TO_VSC), state, &character, 0);
    if (t.character < 0) {
        EXPECT_EQ(made, 0);
    } else {
        EXPECT_EQ(made, 1);
        EXPECT_EQ(character, t.character);
    }
}

// Caps Lock with shift gives lower case again, control with C gives 3, control with alt gives
// nothing, and function, arrow and lone shift keys give no character.
INSTANTIATE_TEST_SUITE_P(
    Keys, ToAsciiTest,
    ::testing::Values(Translation{'A', {}, 'a'}, Translation{'A', {VK_SHIFT}, 'A'}, Translation{'A', {VK_CAPITAL}, 'A'},
                      Translation{'A', {VK_CAPITAL, VK_LSHIFT}, 'a'}, Translation{'1', {VK_SHIFT}, '!'},
                      Translation{'0', {VK_SHIFT}, ')'}, Translation{VK_OEM_1, {VK_SHIFT}, ':'},
                      Translation{VK_OEM_7, {}, '\''}, Translation{'C', {VK_CONTROL}, 3},
                      Translation{'C', {VK_CONTROL, VK_MENU}, -1}, Translation{VK_NUMPAD0 + 7, {}, '7'},
                      Translation{VK_SPACE, {}, ' '}, Translation{VK_RETURN, {}, '\r'}, Translation{VK_F1 + 4, {}, -1},
                      Translation{VK_LEFT, {}, -1}, Translation{VK_SHIFT, {VK_SHIFT}, -1}));

TEST_F(InputTest, CursorsAreSharedHandlesAndTheClassCursorFollowsThePointer)
{
    const HCURSOR hand = LoadCursor(nullptr, IDC_HAND);
    ASSERT_NE(hand, nullptr);
    // Loading the same system cursor twice yields the same handle; an unknown id yields none.
    EXPECT_EQ(LoadCursor(nullptr, IDC_HAND), hand);
    EXPECT_NE(LoadCursor(nullptr, IDC_APPSTARTING), hand);
    EXPECT_EQ(LoadCursor(nullptr, MAKEINTRESOURCE(1)), nullptr);
    SetCursor(hand);
    SetCursor(hand);
    // SetCursor returns the cursor it replaces.
    EXPECT_EQ(SetCursor(LoadCursor(nullptr, IDC_ARROW)), hand);
    // The second SetCursor(hand) changed nothing, so the list of changes holds hand once, then the
    // arrow.
    EXPECT_EQ(headless_cursor_changes(), (std::vector<HCURSOR>{hand, LoadCursor(nullptr, IDC_ARROW)}));

    WNDCLASS withCursor{};
    withCursor.lpfnWndProc = DefWindowProc;
    withCursor.lpszClassName = "Crossed";
    withCursor.hCursor = LoadCursor(nullptr, IDC_CROSS);
    RegisterClass(&withCursor);
    // Placed at screen 500,500, away from the page, so the pointer lands on this window alone.
    const HWND crossed = CreateWindow("Crossed", "", WS_VISIBLE, 500, 500, 20, 20, nullptr, nullptr, nullptr, nullptr);
    headless_mouse_move(crossed, 1, 1);
    // Moving over a window whose class names a cursor makes that cursor current.
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_CROSS));
}
