/*
 * Connects the browser to the players: NP_GetEntryPoints fills the plug-in table, NP_Initialize
 * keeps the browser table and, for browsers with notifications, adds the URL-notify and Java-class
 * entries, and the NPP callbacks pass each instance's calls to its player. NP_GetEntryPoints and
 * NP_Initialize may come in either order; CPluginState holds the plug-in table, the Java class and
 * the late-entry flag, so the second call completes what the first began. An instance counts as
 * live only while CPluginState's instance set holds it, and its player is reached through pdata
 * only then. NP_Shutdown clears the browser table, the Java class and the flag.
 */
#include "hosts/plugin/PluginEntry.h"

#include <cstddef>

#include "hosts/plugin/JavaNatives.h"
#include "hosts/plugin/PluginState.h"
#include "hosts/plugin/WinPluginPlayer.h"

const NPVersionResource NP_VersionResource = {
    "application/x-vtz",
    "vtz",
    "Vantri File ",
    "NPVantriCtl",
    "Vantri 3-D scene player plug-in",
    "Vantri",
    "1.0.0.1",
    "1.0.0.1",
    0x0409,
    0x04e4,
};

namespace {

constexpr uint16 kPluginTableVersion = 11;

// A table field is written only when it lies within the size the browser gave.
template <class T>
bool fits(const NPPluginFuncs* table, T NPPluginFuncs::*field)
{
    // Measures the field's end from the table's start: a field at offset 40 with a size of 8 fits
    // only when the browser's size is at least 48.
    const auto* base = reinterpret_cast<const char*>(table);
    const auto* at = reinterpret_cast<const char*>(&(table->*field));
    return std::size_t(at - base) + sizeof(T) <= table->size;
}

// The entries that exist only for browsers with notifications and Java.
void write_late_entries(NPPluginFuncs* table, JRIGlobalRef javaClass)
{
    if (fits(table, &NPPluginFuncs::urlnotify))
        table->urlnotify = NPP_URLNotify;
    if (fits(table, &NPPluginFuncs::javaClass))
        table->javaClass = javaClass;
}

CPluginPlayer* player_of(NPP instance)
{
    // Membership is checked before pdata is read, so a null, unknown or destroyed instance gives
    // null and its pdata is never cast.
    if (!instance || !CPluginState::Get().instances.Contains(instance))
        return nullptr;
    return static_cast<CPluginPlayer*>(instance->pdata);
}

} // namespace

NPError NP_GetEntryPoints(NPPluginFuncs* pluginFuncs)
{
    if (!pluginFuncs)
        return NPERR_INVALID_FUNCTABLE_ERROR;
    // A table too short to hold every entry up to print is refused whole, which is why the entries
    // below, up to print, are written without their own checks.
    if (!fits(pluginFuncs, &NPPluginFuncs::print))
        return NPERR_INVALID_FUNCTABLE_ERROR;
    pluginFuncs->version = kPluginTableVersion;
    pluginFuncs->newp = NPP_New;
    pluginFuncs->destroy = NPP_Destroy;
    pluginFuncs->setwindow = NPP_SetWindow;
    pluginFuncs->newstream = NPP_NewStream;
    pluginFuncs->destroystream = NPP_DestroyStream;
    pluginFuncs->asfile = NPP_StreamAsFile;
    pluginFuncs->writeready = NPP_WriteReady;
    pluginFuncs->write = NPP_Write;
    pluginFuncs->print = NPP_Print;
    // Older, shorter tables have no event slot, so it is written only when it fits.
    if (fits(pluginFuncs, &NPPluginFuncs::event))
        pluginFuncs->event = nullptr; // windowed: no events
    // A browser that initialised first still gets the late entries.
    CPluginState& state = CPluginState::Get();
    if (state.lateEntries)
        write_late_entries(pluginFuncs, state.javaClass);
    // Kept so that an NP_Initialize arriving later can still write the late entries into this
    // table.
    state.pluginFuncs = pluginFuncs;
    return NPERR_NO_ERROR;
}

NPError NP_Initialize(NPNetscapeFuncs* browserFuncs)
{
    if (!browserFuncs)
        return NPERR_INVALID_FUNCTABLE_ERROR;
    CPluginState& state = CPluginState::Get();
    // Only the high byte, the major version, is compared; any minor version in the low byte is
    // accepted, so 0x0013 passes as major 0, minor 19.
    if ((browserFuncs->version >> 8) > NP_VERSION_MAJOR) {
        // A table of another major version has another layout: nothing of it is kept.
        state.ClearBrowserFuncs();
        return NPERR_INCOMPATIBLE_VERSION_ERROR;
    }
    state.SetBrowserFuncs(browserFuncs);
    if ((browserFuncs->version & 0xff) >= NPVERS_HAS_NOTIFICATION) {
        // The Java class is fetched on the first such initialisation only; a repeated
        // NP_Initialize reuses it instead of registering the classes again.
        if (!state.lateEntries)
            state.javaClass = NPP_GetJavaClass();
        state.lateEntries = true;
        if (state.pluginFuncs)
            write_late_entries(state.pluginFuncs, state.javaClass);
    }
    return NPP_Initialize();
}

NPError NP_Shutdown()
{
    // Runs while the browser table is still set, before it is cleared below.
    NPP_Shutdown();
    CPluginState& state = CPluginState::Get();
    state.ClearBrowserFuncs();
    state.javaClass = nullptr;
    state.lateEntries = false;
    return NPERR_NO_ERROR;
}

NPError NPP_Initialize()
{
    return NPERR_NO_ERROR;
}

CPluginPlayer* NewPluginInstance(NPP instance, int argc, char* argn[], char* argv[])
{
    if (!instance)
        return nullptr;
    CPluginState& state = CPluginState::Get();
    auto* player = new CWinPluginPlayer(state.moduleInstance);
    // The instance becomes live before pdata is set, and SetInstance then makes it the current
    // instance.
    state.instances.Add(instance);
    instance->pdata = player;
    player->SetInstance(instance);
    player->ReadParameters(argc, argn, argv);
    return player;
}

NPError NPP_New(NPMIMEType, NPP instance, uint16, int16 argc, char* argn[], char* argv[], NPSavedData*)
{
    if (!instance)
        return NPERR_INVALID_INSTANCE_ERROR;
    // A second NPP_New for a live instance is refused, so its existing player is kept and not
    // replaced.
    if (CPluginState::Get().instances.Contains(instance))
        return NPERR_INVALID_INSTANCE_ERROR; // already has a player
    return NewPluginInstance(instance, argc, argn, argv) ? NPERR_NO_ERROR : NPERR_OUT_OF_MEMORY_ERROR;
}

NPError NPP_Destroy(NPP instance, NPSavedData** save)
{
    if (!instance)
        return NPERR_INVALID_INSTANCE_ERROR;
    CPluginPlayer* player = player_of(instance);
    if (!player)
        return NPERR_INVALID_PLUGIN_ERROR;
    // The instance stops being live before its player goes, so that nothing reaches a player
    // being destroyed.
    instance->pdata = nullptr;
    CPluginState::Get().instances.Remove(instance);
    delete player;
    if (save)
        *save = nullptr;
    return NPERR_NO_ERROR;
}

NPError NPP_SetWindow(NPP instance, NPWindow* window)
{
    // The window is checked first, so a null window gives the generic error even when the instance
    // is null too.
    if (!window)
        return NPERR_GENERIC_ERROR;
    if (!instance)
        return NPERR_INVALID_INSTANCE_ERROR;
    CPluginPlayer* player = player_of(instance);
    return player ? player->SetWindow(window) : NPERR_INVALID_PLUGIN_ERROR;
}

NPError NPP_NewStream(NPP instance, NPMIMEType type, NPStream* stream, NPBool, uint16* stype)
{
    if (!instance)
        return NPERR_INVALID_INSTANCE_ERROR;
    CPluginPlayer* player = player_of(instance);
    return player ? player->NewStream(type, stream, stype) : NPERR_INVALID_PLUGIN_ERROR;
}

int32 NPP_WriteReady(NPP instance, NPStream*)
{
    CPluginPlayer* player = player_of(instance);
    return player ? player->WriteReady() : -1;
}

int32 NPP_Write(NPP instance, NPStream*, int32 offset, int32 len, void* buffer)
{
    CPluginPlayer* player = player_of(instance);
    // A negative count for an unknown instance makes the browser end the stream.
    return player ? player->Write(offset, len, buffer) : -1;
}

NPError NPP_DestroyStream(NPP instance, NPStream* stream, NPReason reason)
{
    if (!instance)
        return NPERR_INVALID_INSTANCE_ERROR;
    CPluginPlayer* player = player_of(instance);
    return player ? player->DestroyStream(stream, reason) : NPERR_INVALID_PLUGIN_ERROR;
}

void NPP_StreamAsFile(NPP instance, NPStream* stream, const char* fname)
{
    if (CPluginPlayer* player = player_of(instance))
        player->StreamAsFile(stream, fname);
}

void NPP_Print(NPP instance, NPPrint* platformPrint)
{
    // A null print record is ignored and never reaches the player.
    if (!platformPrint)
        return;
    if (CPluginPlayer* player = player_of(instance))
        player->Print(platformPrint);
}

void NPP_URLNotify(NPP instance, const char* url, NPReason reason, void* notifyData)
{
    if (CPluginPlayer* player = player_of(instance))
        player->URLNotify(url, reason, notifyData);
}
