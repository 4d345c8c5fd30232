/*
 * Fills an NPAPI browser function table whose entries record status texts and URL requests into
 * the one live FakeBrowser and hand the plug-in that browser's Java runtime and per-instance
 * peers. The constructor publishes the object through a file-level pointer that the free functions
 * read, and the destructor shuts the plug-in down before clearing that pointer. Peers are
 * permanent runtime references that carry a page script and copy each script they are given into
 * `scripts`.
 */
#include "support/FakeBrowser.h"

#include "hosts/plugin/PluginEntry.h"

namespace {

// Set by the constructor and cleared by the destructor; every table function checks it first.
FakeBrowser* g_browser = nullptr;

// The plug-in may still call a table whose browser has gone (NP_Shutdown after a test's browser
// was destroyed): such calls do nothing.
NPError get_url(NPP instance, const char* url, const char* target)
{
    if (!g_browser)
        return NPERR_GENERIC_ERROR;
    // A missing target is stored as "(null)" so tests can tell it from an empty one; the answer is
    // whatever the test put in `urlAnswer`.
    g_browser->requests.push_back({instance, url ? url : "", target ? target : "(null)", false, nullptr});
    return g_browser->urlAnswer;
}

NPError get_url_notify(NPP instance, const char* url, const char* target, void* data)
{
    if (!g_browser)
        return NPERR_GENERIC_ERROR;
    g_browser->requests.push_back({instance, url ? url : "", target ? target : "(null)", true, data});
    return g_browser->urlAnswer;
}

void status(NPP, const char* message)
{
    if (!g_browser)
        return;
    g_browser->statuses.push_back(message ? message : "(null)");
}

JRIEnv* java_env()
{
    // With Java turned off the plug-in sees no environment, as in a browser without Java.
    return g_browser && g_browser->withJava ? g_browser->runtime.GetEnv() : nullptr;
}

jref java_peer(NPP instance)
{
    return g_browser ? g_browser->PeerOf(instance) : nullptr;
}

} // namespace

FakeBrowser::FakeBrowser(int minorVersion, bool java) : withJava(java)
{
    g_browser = this;
    funcs.size = sizeof funcs;
    // The table's version carries only the minor number given, 11 by default.
    funcs.version = uint16(minorVersion);
    funcs.geturl = get_url;
    funcs.geturlnotify = get_url_notify;
    funcs.status = status;
    funcs.getJavaEnv = java_env;
    funcs.getJavaPeer = java_peer;
}

FakeBrowser::~FakeBrowser()
{
    // A closing browser shuts the plug-in down while its Java runtime still runs.
    NP_Shutdown();
    g_browser = nullptr;
}

jref FakeBrowser::AddPeerWithNumber(std::int32_t number)
{
    // The peer is created against the runtime's "VantriPlayer" class and this browser's page
    // script.
    auto peer = std::make_shared<CJavaPeer>(runtime.FindClassIndex("VantriPlayer"), number, &page);
    peer->SetScriptObserver([this](const std::string& text) { scripts.push_back(text); });
    return runtime.AddPermanent(peer);
}

jref FakeBrowser::AddPeer(NPP instance)
{
    // Keeps the low 32 bits of the address: an instance at 0x100000010 gets number 16.
    jref ref = AddPeerWithNumber(std::int32_t(std::uint32_t(reinterpret_cast<std::uintptr_t>(instance))));
    m_peers.emplace_back(instance, ref);
    return ref;
}

jref FakeBrowser::PeerOf(NPP instance) const
{
    // A linear search; the first peer added for an instance wins, and an unknown instance gets
    // null.
    for (const auto& [i, ref] : m_peers)
        if (i == instance)
            return ref;
    return nullptr;
}
