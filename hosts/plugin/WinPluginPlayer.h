#pragma once

#include "hosts/plugin/PluginPlayer.h"
#include "platform/win32/Win32Types.h"
#include "player/WindowRecord.h"

// The plug-in player on the page window: creates the view on the window the browser gives,
// subclasses the window (finding the player again through its property "this ptr") and routes
// the window's messages to the view and the player.
class CWinPluginPlayer : public CPluginPlayer {
public:
    explicit CWinPluginPlayer(HINSTANCE moduleInstance);
    // Puts the replaced window procedure back and removes the property.
    ~CWinPluginPlayer() override;

    NPError SetWindow(NPWindow* window) override;

    // The procedure of the subclassed window.
    static LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Gives the view the player's animation flag, the player and its examiner flag.
    void ApplyViewSettings();
    // The browser's last window description, as copied; null before the first window.
    const NPWindow* GetNPWindow() const { return m_hasNPWindow ? &m_npWindow : nullptr; }
    WNDPROC GetOldWindowProc() const { return m_oldWindowProc; }

    // The window record the view receives for a browser window description.
    static WindowRecord MakeWindowRecord(const NPWindow& window);
    // The character a key makes with the current keyboard state, -1 when none.
    static int TranslateKey(WPARAM virtualKey, LPARAM lParam);

private:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    HINSTANCE m_moduleInstance;
    WNDPROC m_oldWindowProc = nullptr;
    NPWindow m_npWindow{};
    bool m_hasNPWindow = false;
    HWND m_subclassed = nullptr;
};
