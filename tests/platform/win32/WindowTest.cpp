/*
 * Checks how the headless window layer handles windows through the logging class: procedures and
 * properties, creation and destruction with their messages, handles that outlive their windows,
 * painting, focus, device contexts and palettes. Each test starts from a fresh layer.
 * MessageLog::Create pumps and clears the log after making a window, so such a window starts with
 * an empty log. A window made by CreateWindow directly keeps its creation messages in the log.
 */
#include <gtest/gtest.h>

#include "MessageLog.h"

namespace {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { MessageLog::Reset(); }
};

// The subclassing idiom of the plug-in: the replacement sees messages first and passes the rest
// on to the procedure it replaced, which is put back at the end.
WNDPROC g_replaced = nullptr;
std::vector<UINT> g_seenBySubclass;

// Every message other than WM_USER + 1 goes on through g_replaced, so g_replaced must hold the
// replaced procedure before the first message arrives.
LRESULT subclass_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_seenBySubclass.push_back(message);
    if (message == WM_USER + 1)
        return 42; // handled here, never reaches the class procedure
    return CallWindowProc(g_replaced, window, message, wParam, lParam);
}

} // namespace

TEST_F(WindowTest, SubclassingChainsToTheReplacedProcedureAndRestores)
{
    const HWND window = MessageLog::Create(0, 0, 100, 50);
    g_seenBySubclass.clear();
    g_replaced = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&subclass_proc)));
    // SetWindowLongPtr answers the procedure it replaced, here the class's logging procedure.
    ASSERT_EQ(g_replaced, &MessageLog::Proc);

    EXPECT_EQ(SendMessage(window, WM_USER + 1, 0, 0), 42);
    SendMessage(window, WM_USER + 2, 7, 8);
    EXPECT_EQ(g_seenBySubclass, (std::vector<UINT>{WM_USER + 1, WM_USER + 2}));
    // Only the chained message reached the logging procedure; the one answered with 42 never did.
    ASSERT_EQ(MessageLog::Messages().size(), 1u);
    EXPECT_EQ(MessageLog::Messages()[0].message, WM_USER + 2u);
    EXPECT_EQ(MessageLog::Messages()[0].wParam, 7u);

    // Putting the old procedure back answers the subclass's procedure. Later messages skip the
    // subclass, so its count stays at 2, and CallWindowProc with no procedure answers 0.
    const LONG_PTR restored = SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_replaced));
    EXPECT_EQ(restored, reinterpret_cast<LONG_PTR>(&subclass_proc));
    SendMessage(window, WM_USER + 3, 0, 0);
    EXPECT_EQ(g_seenBySubclass.size(), 2u);
    EXPECT_EQ(CallWindowProc(nullptr, window, WM_USER, 0, 0), 0);
}

TEST_F(WindowTest, PropertiesAreFoundWithoutRegardToCaseAndGoWithTheWindow)
{
    const HWND window = MessageLog::Create(0, 0, 10, 10);
    int player = 0;
    // Property names match without regard to case. RemoveProp answers the stored data, and a
    // second removal finds nothing.
    EXPECT_TRUE(SetProp(window, "this ptr", &player));
    EXPECT_EQ(GetProp(window, "This Ptr"), &player);
    EXPECT_EQ(GetProp(window, "other"), nullptr);
    EXPECT_EQ(RemoveProp(window, "this ptr"), &player);
    EXPECT_EQ(GetProp(window, "this ptr"), nullptr);
    EXPECT_EQ(RemoveProp(window, "this ptr"), nullptr);

    SetProp(window, "this ptr", &player);
    // Destroying the window drops its properties, and a destroyed window accepts no new ones.
    DestroyWindow(window);
    EXPECT_EQ(GetProp(window, "this ptr"), nullptr);
    EXPECT_FALSE(SetProp(window, "this ptr", &player));
}

TEST_F(WindowTest, CreationAndDestructionMessages)
{
    const HWND parent = MessageLog::Create(0, 0, 200, 100);
    MessageLog::Messages().clear();
    // The child is made with CreateWindow directly, so its creation messages stay in the log.
    const HWND child = CreateWindow("LoggedWindow", "", WS_CHILD | WS_VISIBLE, 10, 20, 50, 40, parent, nullptr,
                                    nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(MessageLog::Sequence(), (std::vector<UINT>{WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW}));
    // WM_SIZE packs the client width in the low word and the height in the high word: 50 and 40.
    EXPECT_EQ(MessageLog::Only(WM_SIZE)[0].lParam, MAKELPARAM(50, 40));
    EXPECT_EQ(GetParent(child), parent);

    POINT origin{0, 0};
    // The parent sits at 0,0, so the child's client origin on screen is its own position, 10,20.
    // The point 15,25 falls inside the child's 50 by 40 rectangle, while 5,5 lies in the parent
    // alone.
    ClientToScreen(child, &origin);
    EXPECT_EQ(origin.x, 10);
    EXPECT_EQ(origin.y, 20);
    EXPECT_EQ(WindowFromPoint(POINT{15, 25}), child);
    EXPECT_EQ(WindowFromPoint(POINT{5, 5}), parent);

    MessageLog::Messages().clear();
    // WM_DESTROY goes from the parent down to the child, then WM_NCDESTROY goes from the child
    // back up to the parent.
    EXPECT_TRUE(DestroyWindow(parent));
    const std::vector<LoggedMessage>& log = MessageLog::Messages();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].window, parent);
    EXPECT_EQ(log[0].message, WM_DESTROY);
    EXPECT_EQ(log[1].window, child);
    EXPECT_EQ(log[1].message, WM_DESTROY);
    EXPECT_EQ(log[2].message, WM_NCDESTROY);
    EXPECT_EQ(log[3].window, parent);
    EXPECT_EQ(log[3].message, WM_NCDESTROY);
    EXPECT_FALSE(IsWindow(child));
}

// A child window destroyed on its own is announced to its parent and the parent's ancestors
// before anything of it goes (WM_PARENTNOTIFY with WM_DESTROY and its id): whoever holds the
// child's content can still read it. Children that go with their destroyed parent are not.
TEST_F(WindowTest, AChildDestroyedAloneIsAnnouncedToItsAncestorsFirst)
{
    const HWND top = MessageLog::Create(0, 0, 200, 100);
    const HWND middle = MessageLog::Create(0, 0, 100, 100, top);
    // For a child window, the menu argument carries its id, 7; the notifications pass that id in
    // the high word of wParam.
    const HWND child = CreateWindow("LoggedWindow", "", WS_CHILD | WS_VISIBLE, 0, 0, 50, 40, middle,
                                    reinterpret_cast<HMENU>(7), nullptr, nullptr);
    ASSERT_NE(child, nullptr);
    MessageLog::Messages().clear();
    EXPECT_TRUE(DestroyWindow(child));
    const std::vector<LoggedMessage>& log = MessageLog::Messages();
    ASSERT_EQ(log.size(), 4u);
    // The nearest ancestor hears first: middle, then top.
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(log[i].window, i == 0 ? middle : top);
        EXPECT_EQ(log[i].message, WM_PARENTNOTIFY);
        EXPECT_EQ(log[i].wParam, MAKEWPARAM(WM_DESTROY, 7));
        EXPECT_EQ(log[i].lParam, reinterpret_cast<LPARAM>(child));
    }
    EXPECT_EQ(log[2].window, child);
    EXPECT_EQ(log[2].message, WM_DESTROY);
    EXPECT_EQ(log[3].message, WM_NCDESTROY);

    // With its parent: only the destroy messages.
    MessageLog::Messages().clear();
    // middle's only child is already gone, so top hears of middle's end, and middle gets its own
    // two messages.
    EXPECT_TRUE(DestroyWindow(middle));
    EXPECT_EQ(MessageLog::Sequence(), (std::vector<UINT>{WM_PARENTNOTIFY, WM_DESTROY, WM_NCDESTROY}));
    EXPECT_EQ(MessageLog::Messages()[0].window, top);
}

TEST_F(WindowTest, ChildNeedsAValidParentAndUnknownClassFails)
{
    // Both calls give no window: a child style without a parent, and a class that was never
    // registered.
    EXPECT_EQ(CreateWindow("LoggedWindow", "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(CreateWindow("NoSuchClass", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(WindowTest, StaleHandlesFailCleanly)
{
    const HWND window = MessageLog::Create(0, 0, 10, 10);
    DestroyWindow(window);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(DestroyWindow(window));
    // Each call on the dead handle gives its null, zero or FALSE answer instead of acting on any
    // window.
    EXPECT_EQ(SendMessage(window, WM_USER, 0, 0), 0);
    EXPECT_FALSE(PostMessage(window, WM_USER, 0, 0));
    EXPECT_EQ(SetTimer(window, 1, 20, nullptr), 0u);
    EXPECT_EQ(SetCapture(window), nullptr);
    EXPECT_EQ(GetDC(window), nullptr);

    // A handle from before a restart never names a new window.
    const HWND before = MessageLog::Create(0, 0, 10, 10);
    MessageLog::Reset();
    const HWND after = MessageLog::Create(0, 0, 10, 10);
    EXPECT_NE(before, after);
    EXPECT_FALSE(IsWindow(before));
}

TEST_F(WindowTest, InvalidationsMergeIntoOnePaintWithErase)
{
    const HWND window = MessageLog::Create(0, 0, 100, 100);
    RECT a{10, 10, 20, 20};
    RECT b{50, 60, 70, 80};
    // The two rectangles merge into their bounding box, 10,10 to 70,80. One of them asked for
    // erasing, so the merged paint erases.
    InvalidateRect(window, &a, FALSE);
    InvalidateRect(window, &b, TRUE);
    RECT update{};
    EXPECT_TRUE(GetUpdateRect(window, &update, FALSE));
    EXPECT_EQ(update.left, 10);
    EXPECT_EQ(update.bottom, 80);

    // The class procedure leaves WM_PAINT to DefWindowProc, which begins and ends a paint.
    headless_pump();
    // WM_ERASEBKGND is sent inside the paint that DefWindowProc begins, so it follows WM_PAINT.
    // Afterwards nothing is invalid, and a further pump returns 0.
    EXPECT_EQ(MessageLog::Sequence(), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
    EXPECT_FALSE(GetUpdateRect(window, nullptr, FALSE));
    MessageLog::Messages().clear();
    EXPECT_EQ(headless_pump(), 0);

    // UpdateWindow paints at once; a valid window is not painted.
    InvalidateRect(window, nullptr, FALSE);
    // UpdateWindow sends the paint without a pump; no erase was asked this time, so WM_PAINT comes
    // alone.
    UpdateWindow(window);
    EXPECT_EQ(MessageLog::Sequence(), (std::vector<UINT>{WM_PAINT}));
    UpdateWindow(window);
    EXPECT_EQ(MessageLog::Only(WM_PAINT).size(), 1u);
}

TEST_F(WindowTest, HiddenWindowsWaitForThePaintUntilShown)
{
    // A style of 0 leaves out WS_VISIBLE, so the window starts hidden.
    const HWND window = MessageLog::Create(0, 0, 100, 100, nullptr, 0);
    InvalidateRect(window, nullptr, FALSE);
    headless_pump();
    EXPECT_TRUE(MessageLog::Only(WM_PAINT).empty());
    ShowWindow(window, SW_SHOW);
    headless_pump();
    EXPECT_EQ(MessageLog::Only(WM_PAINT).size(), 1u);
}

namespace {

int g_paints = 0;

// Handles WM_PAINT without beginning a paint, which would keep the window invalid for ever.
LRESULT lazy_painter(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        ++g_paints;
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

} // namespace

TEST_F(WindowTest, PaintHandlerThatDoesNotValidateCannotMakeTheLoopSpin)
{
    WNDCLASS windowClass{};
    windowClass.lpfnWndProc = lazy_painter;
    windowClass.lpszClassName = "Lazy";
    ASSERT_NE(RegisterClass(&windowClass), 0);
    const HWND window = CreateWindow("Lazy", "", WS_VISIBLE, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    g_paints = 0;
    headless_pump();
    EXPECT_EQ(g_paints, 1);
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    EXPECT_EQ(g_paints, 2);
    // The procedure never begins a paint, yet after the UpdateWindow paint the pump finds nothing
    // to dispatch.
    EXPECT_EQ(headless_pump(), 0);
}

TEST_F(WindowTest, FocusMessagesNameTheOtherWindow)
{
    const HWND first = MessageLog::Create(0, 0, 10, 10);
    const HWND second = MessageLog::Create(20, 0, 10, 10);
    // SetFocus answers the window that held the focus before; at first no window held it.
    EXPECT_EQ(SetFocus(first), nullptr);
    EXPECT_EQ(SetFocus(second), first);
    EXPECT_EQ(GetFocus(), second);
    const std::vector<LoggedMessage> kills = MessageLog::Only(WM_KILLFOCUS);
    const std::vector<LoggedMessage> sets = MessageLog::Only(WM_SETFOCUS);
    ASSERT_EQ(kills.size(), 1u);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(kills[0].window, first);
    // WM_KILLFOCUS names the window that takes the focus, and WM_SETFOCUS names the window that
    // lost it.
    EXPECT_EQ(kills[0].wParam, reinterpret_cast<WPARAM>(second));
    EXPECT_EQ(sets[1].wParam, reinterpret_cast<WPARAM>(first));

    const HWND gone = MessageLog::Create(0, 0, 1, 1);
    DestroyWindow(gone);
    // A destroyed window cannot take the focus: the call answers null and the focus stays where it
    // was. SetFocus(nullptr) then clears the focus and answers the window that held it.
    EXPECT_EQ(SetFocus(gone), nullptr);
    EXPECT_EQ(GetFocus(), second);
    EXPECT_EQ(SetFocus(nullptr), second);
    EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(WindowTest, DeviceContextsNameTheirWindowUntilItGoes)
{
    const HWND window = MessageLog::Create(0, 0, 10, 10);
    const HDC dc = GetDC(window);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(WindowFromDC(dc), window);
    DestroyWindow(window);
    // The DC outlives its window but no longer names it. It can still be released once, and a
    // second release answers 0.
    EXPECT_EQ(WindowFromDC(dc), nullptr);
    EXPECT_EQ(ReleaseDC(window, dc), 1);
    EXPECT_EQ(ReleaseDC(window, dc), 0);
}

TEST_F(WindowTest, PalettesSelectRealizeAndReadBack)
{
    const HWND window = MessageLog::Create(0, 0, 10, 10);
    const HDC dc = GetDC(window);
    LOGPALETTE palette{};
    palette.palVersion = 0x300;
    palette.palNumEntries = 256;
    palette.palPalEntry[173] = {192, 192, 192, 0};
    const HPALETTE handle = CreatePalette(&palette);
    ASSERT_NE(handle, nullptr);
    // Selecting answers the palette selected before, and there was none here.
    EXPECT_EQ(SelectPalette(dc, handle, FALSE), nullptr);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PAL), handle);
    // Realizing answers the number of entries, 256.
    EXPECT_EQ(RealizePalette(dc), 256u);
    PALETTEENTRY entry{};
    EXPECT_EQ(GetPaletteEntries(handle, 173, 1, &entry), 1u);
    EXPECT_EQ(entry.peGreen, 192);
    // Index 300 lies past the 256 entries, so nothing is read.
    EXPECT_EQ(GetPaletteEntries(handle, 300, 1, &entry), 0u);

    // Deleting a selected palette leaves the DC without one, so realizing then fails with
    // GDI_ERROR.
    EXPECT_TRUE(DeleteObject(handle));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PAL), nullptr);
    EXPECT_EQ(RealizePalette(dc), GDI_ERROR);
    palette.palNumEntries = 0;
    // A palette with no entries is refused.
    EXPECT_EQ(CreatePalette(&palette), nullptr);
    ReleaseDC(window, dc);
}
