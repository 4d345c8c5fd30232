#pragma once

#include "hosts/plugin/InstanceRegistry.h"
#include "hosts/plugin/JavaClass.h"
#include "platform/npapi/NpapiFunctions.h"
#include "platform/win32/Win32Types.h"

// The process-wide state of the loaded plug-in, shared by all its instances: the two function
// tables, the module handle, the live instances and the registered Java classes. Reached only
// through Get().
class CPluginState {
public:
    static CPluginState& Get();

    CPluginState(const CPluginState&) = delete;
    CPluginState& operator=(const CPluginState&) = delete;

    // The plug-in table NP_GetEntryPoints filled; NP_Initialize writes its late entries into it.
    NPPluginFuncs* pluginFuncs = nullptr;

    // A copy of the browser's table (fields beyond the size the browser gave stay null), so that
    // the plug-in never depends on the lifetime of the browser's record.
    void SetBrowserFuncs(const NPNetscapeFuncs* funcs);
    void ClearBrowserFuncs() { m_hasBrowser = false; m_browser = NPNetscapeFuncs(); }
    const NPNetscapeFuncs* GetBrowserFuncs() const { return m_hasBrowser ? &m_browser : nullptr; }
    int GetBrowserMinorVersion() const { return m_hasBrowser ? (m_browser.version & 0xff) : 0; }

    // The module handle kept at load time (the players load their menu resource from it).
    HINSTANCE moduleInstance = nullptr;

    CInstanceRegistry instances;

    // What NP_Initialize wrote (or will write) into the plug-in table for a browser with
    // notifications and Java: the global reference to the VantriPlayer class.
    bool lateEntries = false;
    JRIGlobalRef javaClass = nullptr;

    CJavaClass vantriPlayerClass;
    CJavaClass pluginClass;
    CJavaClass objectClass;

private:
    CPluginState();

    NPNetscapeFuncs m_browser{};
    bool m_hasBrowser = false;
};
