#include <gtest/gtest.h>

#include "hosts/plugin/PluginEntry.h"
#include "hosts/plugin/WinPluginPlayer.h"
#include "platform/win32/HeadlessControl.h"
#include "platform/win32/Win32.h"
#include "player/View.h"
#include "support/FakeBrowser.h"

namespace {

int g_oldProcCalls = 0;

LRESULT browser_window_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER)
        ++g_oldProcCalls;
    return DefWindowProc(window, message, wParam, lParam);
}

class WinPluginPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless_reset();
        WNDCLASS c{};
        c.lpfnWndProc = browser_window_proc;
        c.lpszClassName = "PluginTestWindow";
        RegisterClass(&c);
        window = CreateWindow("PluginTestWindow", "", WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
        table.size = sizeof table;
        NP_GetEntryPoints(&table);
        NP_Initialize(&browser.funcs);
    }
    void TearDown() override
    {
        DestroyWindow(window);
        UnregisterClass("PluginTestWindow", nullptr);
    }

    FakeBrowser browser;
    NPPluginFuncs table{};
    HWND window = nullptr;
};

TEST_F(WinPluginPlayerTest, SetWindowSubclassesOnceAndDestroyRestores)
{
    NPP_t instance{};
    ASSERT_EQ(table.newp(nullptr, &instance, NP_EMBED, 0, nullptr, nullptr, nullptr), NPERR_NO_ERROR);
    auto* player = static_cast<CWinPluginPlayer*>(instance.pdata);
    NPWindow npWindow{};
    npWindow.window = window;
    npWindow.width = 200;
    npWindow.height = 100;
    EXPECT_EQ(table.setwindow(&instance, &npWindow), NPERR_NO_ERROR);
    npWindow.width = 0; // the player keeps its own copy
    EXPECT_EQ(player->GetNPWindow()->width, 200u);
    ASSERT_NE(player->GetView(), nullptr);
    EXPECT_EQ(player->GetView()->GetWindowRecord()->width, 200u);
    EXPECT_EQ(GetProp(window, "this ptr"), player);
    EXPECT_EQ(GetWindowLongPtr(window, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&CWinPluginPlayer::WindowProc));
    EXPECT_EQ(player->GetOldWindowProc(), &browser_window_proc);
    EXPECT_EQ(table.setwindow(&instance, &npWindow), NPERR_NO_ERROR);
    EXPECT_EQ(player->GetOldWindowProc(), &browser_window_proc);

    // Messages the player does not handle reach the browser's procedure.
    SendMessage(window, WM_USER, 0, 0);
    EXPECT_EQ(g_oldProcCalls, 1);

    EXPECT_EQ(table.destroy(&instance, nullptr), NPERR_NO_ERROR);
    EXPECT_EQ(GetProp(window, "this ptr"), nullptr);
    EXPECT_EQ(GetWindowLongPtr(window, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&browser_window_proc));
}

TEST_F(WinPluginPlayerTest, KeysWithoutCharacterTranslateToMinusOne)
{
    EXPECT_EQ(CWinPluginPlayer::TranslateKey(0x70 /* F1 */, 0), -1);
    EXPECT_EQ(CWinPluginPlayer::TranslateKey('A', 0), 'a');
}

} // namespace
