/*
 * Keeps the single process-wide plug-in state behind Get() and copies the browser's function table
 * into it, so that only as many entries as the browser filled are taken.
 */
#include "hosts/plugin/PluginState.h"

#include <algorithm>
#include <cstring>

#include "hosts/plugin/JavaClassTables.h"

CPluginState::CPluginState()
    : vantriPlayerClass("VantriPlayer", java_vantri_player_members()),
      pluginClass("netscape/plugin/Plugin", java_plugin_members()),
      objectClass("java/lang/Object", java_object_members())
{
}

CPluginState& CPluginState::Get()
{
    // A function-local static: it is built on the first call, and the three Java class tables are
    // set up then.
    static CPluginState state;
    return state;
}

void CPluginState::SetBrowserFuncs(const NPNetscapeFuncs* funcs)
{
    // Zeroing first leaves every entry past the copied size null, even after an earlier, larger
    // table.
    m_browser = NPNetscapeFuncs();
    m_hasBrowser = funcs != nullptr;
    if (!funcs)
        return;
    // A browser built against a shorter table gives a smaller size: copy only what it filled.
    std::size_t n = std::min<std::size_t>(funcs->size, sizeof(NPNetscapeFuncs));
    // A size below the start of geturl still copies the entries in front of geturl.
    if (n < offsetof(NPNetscapeFuncs, geturl))
        n = offsetof(NPNetscapeFuncs, geturl);
    std::memcpy(&m_browser, funcs, n);
}
