/*
 * Checks the menu, string-resource and message-box parts of the window layer against a resource
 * table registered for a test module. Before each test the fixture registers the module, creates
 * an owner window and loads menu 202, keeping its first popup; afterwards it destroys the menu,
 * which takes the popup with it. Menu choices and message-box answers are scripted through the
 * headless controls. Each popup shown and each box shown is recorded, and the tests read those
 * records back.
 */
#include <gtest/gtest.h>

#include <array>

#include "MessageLog.h"

namespace {

// The context menu as the control's resources lay it out: one popup with a nested popup.
constexpr std::array<MenuResourceItem, 9> kContextMenu = {{
    {MF_POPUP | MF_END, 0, "Context"},
    {0, 32768, "&Wireframe"},
    {MF_CHECKED, 32769, "&Solid"},
    {MF_CHECKED, 32770, "&Animate"},
    {0, 32771, "&Examine"},
    {MF_POPUP, 0, "&Renderer"},
    {MF_GRAYED, 32773, "&Direct3D"},
    {MF_END, 32774, "&OpenGL"},
    {MF_END, 32772, "About and Help"},
}};

// MF_END marks the last item of its level, so the context menu's nested Renderer popup ends with
// OpenGL and its outer popup ends with About and Help, leaving the outer popup six items. This
// table's inner level has no MF_END, so loading it must fail.
constexpr std::array<MenuResourceItem, 2> kTruncated = {{
    {MF_POPUP | MF_END, 0, "Context"},
    {0, 1, "no end"},
}};

// Menu 202 is well formed and 203 is truncated; command 32768 is the only one with a string.
constexpr std::array<MenuResource, 2> kMenus = {{{202, kContextMenu}, {203, kTruncated}}};
constexpr std::array<StringResource, 1> kStrings = {{{32768, "Display in wireframe mode"}}};

class MenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        MessageLog::Reset();
        // The module is registered under a name, which lets GetModuleHandle find it later;
        // LoadMenu and LoadString look up their resources through this handle.
        module = win32_register_module("MenuTest", kMenus, kStrings);
        owner = MessageLog::Create(0, 0, 100, 100);
        menu = LoadMenu(module, MAKEINTRESOURCE(202));
        ASSERT_NE(menu, nullptr);
        popup = GetSubMenu(menu, 0);
        ASSERT_NE(popup, nullptr);
    }
    // Destroying the top menu also destroys its popup, so the popup is never destroyed on its own.
    void TearDown() override { DestroyMenu(menu); }

    HINSTANCE module = nullptr;
    HWND owner = nullptr;
    HMENU menu = nullptr;
    HMENU popup = nullptr;
};

} // namespace

TEST_F(MenuTest, ResourceMenuHasItsItemsAndStates)
{
    EXPECT_EQ(GetModuleHandle("MenuTest"), module);
    EXPECT_EQ(GetMenuItemCount(menu), 1);
    EXPECT_EQ(GetMenuItemCount(popup), 6);
    EXPECT_EQ(GetMenuItemID(popup, 0), 32768u);
    // Position 4 holds the Renderer popup, which has no command id of its own.
    EXPECT_EQ(GetMenuItemID(popup, 4), UINT(-1)); // the nested popup
    EXPECT_EQ(GetMenuItemID(popup, 5), 32772u);
    EXPECT_EQ(GetMenuState(popup, 32769, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(GetMenuState(popup, 32768, MF_BYCOMMAND) & MF_CHECKED, 0u);
    // By command the nested popup is searched too.
    EXPECT_EQ(GetMenuState(popup, 32773, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED);
    char text[32];
    EXPECT_EQ(GetMenuString(popup, 2, text, sizeof text, MF_BYPOSITION), 8);
    EXPECT_STREQ(text, "&Animate");
    // A buffer of 8 holds seven characters and the terminator, so the string is cut to "Display"
    // and 7 is returned; id 32772 has no string, so it gives 0.
    EXPECT_EQ(LoadString(module, 32768, text, 8), 7);
    EXPECT_STREQ(text, "Display");
    EXPECT_EQ(LoadString(module, 32772, text, sizeof text), 0);
}

TEST_F(MenuTest, CheckMarksByCommandAnswerThePreviousState)
{
    // Each call answers the item's state from before the call: 32770 starts checked, so the first
    // call returns MF_CHECKED and the second MF_UNCHECKED. Searching from the top menu still finds
    // the item in the popup, and an unknown command gives -1.
    EXPECT_EQ(CheckMenuItem(popup, 32770, MF_BYCOMMAND | MF_UNCHECKED), DWORD(MF_CHECKED));
    EXPECT_EQ(CheckMenuItem(popup, 32770, MF_BYCOMMAND | MF_UNCHECKED), DWORD(MF_UNCHECKED));
    EXPECT_EQ(CheckMenuItem(menu, 32770, MF_BYCOMMAND | MF_CHECKED), DWORD(MF_UNCHECKED));
    EXPECT_EQ(GetMenuState(popup, 32770, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(CheckMenuItem(popup, 1, MF_BYCOMMAND | MF_CHECKED), DWORD(-1));
    // EnableMenuItem likewise answers the state from before: enabled first, then grayed.
    EXPECT_EQ(EnableMenuItem(popup, 32771, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
    EXPECT_EQ(EnableMenuItem(popup, 32771, MF_BYCOMMAND | MF_ENABLED), BOOL(MF_GRAYED));
}

TEST_F(MenuTest, ScriptedChoiceIsReturnedOrPosted)
{
    EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 10, 20, 0, owner, nullptr), 0); // nothing scripted: dismissed
    headless_set_menu_choice(32770);
    // With TPM_RETURNCMD, a scripted choice of an enabled command comes back as the return value.
    EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, 10, 20, 0, owner, nullptr), 32770);
    // A greyed item or a command the menu does not hold cannot be chosen.
    headless_set_menu_choice(32773);
    EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 10, 20, 0, owner, nullptr), 0);
    // 4 is only a position in this menu, not one of its commands.
    headless_set_menu_choice(4);
    EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 10, 20, 0, owner, nullptr), 0);
    // Without TPM_RETURNCMD the choice reaches the owner as WM_COMMAND.
    headless_set_menu_choice(32774);
    EXPECT_TRUE(TrackPopupMenu(popup, 0, 10, 20, 0, owner, nullptr));
    headless_pump();
    ASSERT_EQ(MessageLog::Only(WM_COMMAND).size(), 1u);
    EXPECT_EQ(LOWORD(MessageLog::Only(WM_COMMAND)[0].wParam), 32774);

    // Every call that had an owner is recorded, chosen or dismissed, so the five calls above give
    // five entries; entry 1 is the call that returned 32770.
    const std::vector<RecordedPopupMenu>& shown = headless_popup_menus();
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[1].menu, popup);
    EXPECT_EQ(shown[1].screen.y, 20);
    EXPECT_EQ(shown[1].command, 32770u);
    EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, 0, 0, 0, nullptr, nullptr), 0); // needs an owner
}

TEST_F(MenuTest, BadResourcesGiveNoMenu)
{
    // Each of these gives no menu: 203 has no end marker, 999 does not exist, and a null module
    // has no resources.
    EXPECT_EQ(LoadMenu(module, MAKEINTRESOURCE(203)), nullptr);
    EXPECT_EQ(LoadMenu(module, MAKEINTRESOURCE(999)), nullptr);
    EXPECT_EQ(LoadMenu(nullptr, MAKEINTRESOURCE(202)), nullptr);
    // "#202" names the same menu by its number written as a string.
    const HMENU byName = LoadMenu(module, "#202");
    EXPECT_NE(byName, nullptr);
    const HMENU sub = GetSubMenu(byName, 0);
    EXPECT_TRUE(DestroyMenu(byName));
    EXPECT_FALSE(IsMenu(sub)); // popups go with their menu
    EXPECT_FALSE(DestroyMenu(byName));
}

TEST(MessageBoxTest, BoxesAreRecordedAndAnswered)
{
    // With no answer scripted, a box answers IDOK for MB_OK and IDYES for MB_YESNO; a null caption
    // is recorded as "Error".
    headless_reset();
    EXPECT_EQ(MessageBox(nullptr, "Invalid Checksum in QEM file", "QEM reader error", MB_OK), IDOK);
    EXPECT_EQ(MessageBox(nullptr, "Replace?", nullptr, MB_YESNO), IDYES);
    headless_set_message_box_answer(IDNO);
    EXPECT_EQ(MessageBox(nullptr, "Replace?", "Question", MB_YESNO), IDNO);
    const std::vector<RecordedMessageBox>& boxes = headless_message_boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "Invalid Checksum in QEM file");
    EXPECT_EQ(boxes[0].caption, "QEM reader error");
    EXPECT_EQ(boxes[1].caption, "Error");
    EXPECT_EQ(boxes[2].answer, IDNO);
}
