/*
 * Tests the Win32 view's right-click menu on a headless window layer. Each test gets a registered
 * window, a module carrying the view menu resources, and a CWinView wired to a recording player
 * and a fake renderer. A test picks a menu command in advance with headless_set_menu_choice and
 * calls ShowContextMenu. It then reads back both the player or renderer state and the check marks
 * on the popup menu, so the test proves the two agree.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/win32/HeadlessControl.h"
#include "platform/win32/Resource.h"
#include "platform/win32/Win32.h"
#include "player/ViewMenu.h"
#include "player/WinView.h"
#include "support/FakeView.h"
#include "support/RecordingPlayer.h"

namespace {

struct WinViewFixture : ::testing::Test {
    // The raw pointer is taken before the unique_ptr is moved into the player, because after the
    // move v is empty.
    void SetUp() override
    {
        headless_reset();
        WNDCLASS wc{};
        wc.lpfnWndProc = DefWindowProc;
        wc.lpszClassName = "WinViewTest";
        RegisterClass(&wc);
        window = CreateWindow("WinViewTest", "view", WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
        headless_pump();
        module = win32_register_module("WinViewTest", view_menu_resources());

        auto v = std::make_unique<CWinView>();
        view = v.get();
        view->SetModuleInstance(module);
        ASSERT_TRUE(view->CreateContextMenu());
        view->SetPlayer(&player);
        player.SetView(std::move(v));
        auto r = std::make_unique<FakeRenderer>();
        renderer = r.get();
        view->SetRenderer(std::move(r));
        WindowRecord record;
        record.window = window;
        record.width = 200;
        record.height = 100;
        // The record gives the view the window and the same 200 by 100 size passed to
        // CreateWindow.
        view->SetWindow(&record);
    }

    // Reads the check mark straight from the popup menu by command id, so tests see the menu
    // itself rather than the view's own flag.
    bool Checked(unsigned command)
    {
        return (GetMenuState(view->GetPopupMenu(), command, MF_BYCOMMAND) & MF_CHECKED) != 0;
    }

    RecordingPlayer player;
    HWND window = nullptr;
    HINSTANCE module = nullptr;
    CWinView* view = nullptr;
    FakeRenderer* renderer = nullptr;
};

} // namespace

TEST_F(WinViewFixture, MenuStartsWithSolidAndAnimateChecked)
{
    EXPECT_FALSE(Checked(CMD_WIREFRAME));
    EXPECT_TRUE(Checked(CMD_SOLID));
    EXPECT_TRUE(Checked(CMD_ANIMATE));
    EXPECT_FALSE(Checked(CMD_EXAMINE));
}

TEST_F(WinViewFixture, AnimateTwiceReturnsToTheStart)
{
    // The choice is set again before each showing. After two toggles, the view, its menu check and
    // the player all agree on the starting value.
    bool start = view->GetAnimation();
    headless_set_menu_choice(CMD_ANIMATE);
    EXPECT_TRUE(view->ShowContextMenu(10, 10));
    EXPECT_NE(view->GetAnimation(), start);
    EXPECT_EQ(Checked(CMD_ANIMATE), view->GetAnimation());
    headless_set_menu_choice(CMD_ANIMATE);
    view->ShowContextMenu(10, 10);
    EXPECT_EQ(view->GetAnimation(), start);
    EXPECT_EQ(Checked(CMD_ANIMATE), start);
    EXPECT_EQ(player.GetAnimation(), start);
}

TEST_F(WinViewFixture, WireframeAndSolidSwapTheirChecks)
{
    headless_set_menu_choice(CMD_WIREFRAME);
    view->ShowContextMenu(5, 5);
    EXPECT_FALSE(renderer->GetSolid());
    EXPECT_TRUE(Checked(CMD_WIREFRAME));
    EXPECT_FALSE(Checked(CMD_SOLID));
    headless_set_menu_choice(CMD_EXAMINE);
    view->ShowContextMenu(5, 5);
    EXPECT_TRUE(player.GetExaminer());
    EXPECT_TRUE(Checked(CMD_EXAMINE));
}

TEST_F(WinViewFixture, ContextMenuSwitchedOffShowsNothing)
{
    // With the player's context menu turned off, ShowContextMenu returns false. The headless layer
    // records no new popup, shown by comparing the popup count before and after.
    player.SetContextMenu(false);
    std::size_t shown = headless_popup_menus().size();
    EXPECT_FALSE(view->ShowContextMenu(5, 5));
    EXPECT_EQ(headless_popup_menus().size(), shown);
}
