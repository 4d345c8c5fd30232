#pragma once

#include "hosts/plugin/PluginPlayer.h"
#include "player/WindowRecord.h"

// The plug-in player on the page window: creates the view on the window the browser gives and
// routes the window's messages to the view and the player.
class CWinPluginPlayer : public CPluginPlayer {
public:
    explicit CWinPluginPlayer(void* moduleInstance);
    ~CWinPluginPlayer() override;

    NPError SetWindow(NPWindow* window) override;

    // Gives the view the player's animation flag, the player and its examiner flag.
    void ApplyViewSettings();
    // The browser's last window description, as copied; null before the first window.
    const NPWindow* GetNPWindow() const { return m_hasNPWindow ? &m_npWindow : nullptr; }

    // The window record the view receives for a browser window description.
    static WindowRecord MakeWindowRecord(const NPWindow& window);

private:
    void* m_moduleInstance;
    NPWindow m_npWindow{};
    bool m_hasNPWindow = false;
};
