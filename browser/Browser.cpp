#include "browser/Browser.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>
#include <string_view>

#include "browser/JavaPeer.h"
#include "browser/SourceCheck.h"
#include "platform/services/PageBudget.h"
#include "platform/services/PageCharge.h"
#include "platform/services/RunFailures.h"
#include "platform/text/Ascii.h"
#include "platform/wgl/Snapshot.h"
#include "platform/wgl/WglControl.h"
#include "platform/win32/HeadlessControl.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Win32.h"
#include "platform/win32/UserDialogs.h"
#include "platform/win32/Win32Control.h"
#include "platform/win32/WindowSystem.h"

namespace {

constexpr UINT WM_APP_STREAMS = WM_APP + 1;
constexpr UINT_PTR kPageTimerBase = 0x10000;
constexpr UINT_PTR kEndTimer = 1;
constexpr const char* kPageClass = "VantriBrowserPage";
constexpr const char* kPluginClass = "VantriBrowserPlugin";
constexpr int kLoopSliceMs = 50;

CBrowser* g_active = nullptr; // the one running browser, for the browser-table functions

// One native as the page reaches it: its argument kinds (S string, F float) and result kind
// (v none, z boolean, f float, s string, o boolean as "on"/"off").
struct NativeEntry {
    const char* jsName;
    const char* native;
    const char* args;
    char result;
};

constexpr NativeEntry kNatives[] = {
    {"setAnimationNative", "setAnimationNative", "S", 'v'},
    {"getAnimationNative", "getAnimationNative", "", 'z'},
    {"setBackColorNative", "setBackColorNative", "S", 'v'},
    {"getBackColorNative", "getBackColorNative", "", 's'},
    {"setContextMenuNative", "setContextMenuNative", "S", 'v'},
    {"getContextMenuNative", "getContextMenuNative", "", 'z'},
    {"setExaminerNative", "setExaminerNative", "S", 'v'},
    {"getExaminerNative", "getExaminerNative", "", 'z'},
    {"setFramesPerSecondNative", "setFramesPerSecondNative", "F", 'v'},
    {"getFramesPerSecondNative", "getFramesPerSecondNative", "", 'f'},
    {"setHrefNative", "setHrefNative", "S", 'v'},
    {"getHrefNative", "getHrefNative", "", 's'},
    {"setShowStatsNative", "setShowStatsNative", "S", 'v'},
    {"getShowStatsNative", "getShowStatsNative", "", 'z'},
    {"setTrianglesPerSecondNative", "setTrianglesPerSecondNative", "F", 'v'},
    {"getTrianglesPerSecondNative", "getTrianglesPerSecondNative", "", 'f'},
    {"appendChildNative", "appendChildNative", "SS", 'v'},
    {"getAttributeNative", "getAttributeNative", "SS", 's'},
    {"getExtraParamNative", "getExtraParamNative", "SS", 's'},
    {"setExtraParamNative", "setExtraParamNative", "SSS", 'v'},
    {"createNodeNative", "createNodeNative", "SS", 'v'},
    {"initScriptNative", "initScriptNative", "", 'v'},
    {"removeXMLNodeNative", "removeXMLNodeNative", "S", 'v'},
    {"setAttributeNative", "setAttributeNative", "SSS", 'v'},
    {"setSourceNative", "setSourceNative", "S", 'v'},
    {"updateXMLNodeNative", "updateXMLNodeNative", "S", 'v'},
    {"updateXMLNodeAttrNative", "updateXMLNodeAttrNative", "SSS", 'v'},
    // The Java side's methods, which forward to the natives.
    {"setAnimation", "setAnimationNative", "S", 'v'},
    {"getAnimation", "getAnimationNative", "", 'o'},
    {"setBackColor", "setBackColorNative", "S", 'v'},
    {"getBackColor", "getBackColorNative", "", 's'},
    {"setContextMenu", "setContextMenuNative", "S", 'v'},
    {"getContextMenu", "getContextMenuNative", "", 'o'},
    {"setExaminer", "setExaminerNative", "S", 'v'},
    {"getExaminer", "getExaminerNative", "", 'o'},
    {"setFramesPerSecond", "setFramesPerSecondNative", "F", 'v'},
    {"getFramesPerSecond", "getFramesPerSecondNative", "", 'f'},
    {"setHref", "setHrefNative", "S", 'v'},
    {"getHref", "getHrefNative", "", 's'},
    {"setShowStats", "setShowStatsNative", "S", 'v'},
    {"getShowStats", "getShowStatsNative", "", 'o'},
    {"setTrianglesPerSecond", "setTrianglesPerSecondNative", "F", 'v'},
    {"getTrianglesPerSecond", "getTrianglesPerSecondNative", "", 'f'},
    {"VTAppendChild", "appendChildNative", "SS", 'v'},
    {"VTCreateNode", "createNodeNative", "SS", 'v'},
    {"VTGetAttribute", "getAttributeNative", "SS", 's'},
    {"VTGetExtraParam", "getExtraParamNative", "SS", 's'},
    {"VTSetExtraParam", "setExtraParamNative", "SSS", 'v'},
    {"VTSetAttribute", "setAttributeNative", "SSS", 'v'},
    {"VTUpdateNodeAttribute", "updateXMLNodeAttrNative", "SSS", 'v'},
    {"VTRemoveNode", "removeXMLNodeNative", "S", 'v'},
    {"VTSetSource", "setSourceNative", "S", 'v'},
    {"VTUpdateNode", "updateXMLNodeNative", "S", 'v'},
    {"initScript", "initScriptNative", "", 'v'},
};

std::string mime_type_of(const std::string& path)
{
    auto ends = [&](const char* tail) {
        std::size_t n = std::strlen(tail);
        return path.size() >= n && path.compare(path.size() - n, n, tail) == 0;
    };
    if (ends(".vtz"))
        return "application/x-vtz";
    if (ends(".xml"))
        return "text/xml";
    if (ends(".jpg") || ends(".jpeg"))
        return "image/jpeg";
    return "application/octet-stream";
}

} // namespace

struct CBrowser::PageEmbed {
    NPP_t npp{};
    std::string jsName;
    std::vector<std::string> names;
    std::vector<std::string> values;
    std::vector<char*> argn;
    std::vector<char*> argv;
    std::shared_ptr<CJavaPeer> peer;
    jref peerRef = nullptr;
    HWND window = nullptr;
    NPWindow npWindow{};
    bool alive = false;
    int slot = -1; // in the page's layout
    CPageCharge charge; // the instance and its parameters, while it lives
};

// One stream of a local file to an instance: NewStream, StreamAsFile, DestroyStream and, for a
// request with notification, URLNotify; each step is one turn of the stream queue, so several
// streams interleave.
struct CBrowser::StreamJob {
    PageEmbed* embed = nullptr;
    std::string requestedUrl;
    std::string url; // as reported: the absolute URL when resolved
    std::string path;
    std::string failure; // why the request failed; empty when it did not
    bool notify = false;
    void* notifyData = nullptr;
    bool source = false;
    bool pageLoad = false; // the embed's first source: the page is laid out again when it ends
    bool refused = false;  // a source the check refused: its failure is reported already
    bool reported = false; // a download the check refused: its failure is reported already
    int step = 0;
    NPStream stream{};
    std::string mime;
};

CBrowser::CBrowser(BrowserConfig config)
    : m_config(std::move(config)), m_resolver(m_config.baseFolder),
      m_scriptErrors([this](const std::string& line) { Say(line); }, "vantri-browser: page script error: ",
                     "vantri-browser: more page script errors are counted, not shown"),
      m_fileErrors([this](const std::string& line) { Say(line); }, "vantri-browser: ",
                   "vantri-browser: more files that could not be used are counted, not shown"),
      m_playErrors([this](const std::string& line) { Say(line); }, "vantri-browser: ",
                   "vantri-browser: more failures of the page's components are counted, not shown"),
      m_sourceErrors([this](const std::string& line) { Say(line); }, "vantri-browser: ",
                     "vantri-browser: more sources that could not be shown are counted, not shown"),
      m_boxes([this](const std::string& line) { Say(line); }, "vantri-browser: ",
              "vantri-browser: more message boxes are counted, not shown"),
      m_heapCeiling(m_config.heapLimit, m_config.heapSampler)
{
    if (!m_config.withVantriPlayerClass)
        m_runtime.RemoveClass("VantriPlayer");
}

CBrowser::~CBrowser()
{
    m_tearingDown = true;
    for (auto& e : m_embeds)
        if (e->alive)
            DestroyEmbed(int(&e - &m_embeds[0]));
    m_jobs.clear();
    if (m_initialized && m_module)
        m_module->Shutdown();
    if (m_pageWindow && IsWindow(m_pageWindow))
        DestroyWindow(m_pageWindow);
    UnregisterClass(kPageClass, nullptr);
    UnregisterClass(kPluginClass, nullptr);
    if (m_listening)
        run_failures_listen(std::move(m_outerListener));
    if (g_active == this)
        g_active = nullptr;
}

void CBrowser::Log(const std::string& line)
{
    if (m_config.keepLog)
        m_log.push_back(line);
    if (m_config.logSink)
        m_config.logSink(line);
}

void CBrowser::Trace(std::string line)
{
    if (m_config.keepLog)
        m_streamTrace.push_back(std::move(line));
}

void CBrowser::Say(const std::string& text)
{
    if (m_config.messageSink)
        m_config.messageSink(text);
    else
        std::fprintf(stderr, "%s\n", text.c_str());
}

bool CBrowser::Open(std::string& error)
{
    if (g_active && g_active != this) {
        error = "another browser is running in this process";
        return false;
    }
    if (!m_resolver.IsValid()) {
        error = "the page folder " + m_config.baseFolder + " does not exist";
        return false;
    }
    g_active = this;
    CPageBudget::Get().SetLimit(m_config.pageMemory);
    // The components' failures, said as every failure of the run is; the player's alert about the
    // same, which follows at once, goes to the log only.
    if (!m_listening) {
        m_outerListener = run_failures_listen([this](const std::string& text) {
            m_playErrors.Add(text);
            m_failureAlert = text;
        });
        m_listening = true;
    }
    win32_start(m_config.headless ? Win32Backend::Headless : Win32Backend::X11);

    WNDCLASS pageClass{};
    pageClass.lpfnWndProc = PageWindowProc;
    pageClass.lpszClassName = kPageClass;
    pageClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClass(&pageClass);
    WNDCLASS pluginClass{};
    pluginClass.lpfnWndProc = DefWindowProc;
    pluginClass.lpszClassName = kPluginClass;
    pluginClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClass(&pluginClass);
    m_pageWindow = CreateWindow(kPageClass, "Vantri", WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                m_config.width, m_config.height, nullptr, nullptr, nullptr, nullptr);
    if (!m_pageWindow) {
        error = "cannot open the page window";
        return false;
    }

    m_page = std::make_unique<CPageScript>(*this);
    m_page->SetLimit(m_config.scriptLimit);
    if (m_config.scriptClock)
        m_page->SetClock(m_config.scriptClock);
    m_page->SetMemoryLimit(m_config.scriptMemory);
    m_page->SetCallbackLimit(m_config.timerCallbacks);
    m_page->SetStopFlag(m_config.stopFlag);
    m_page->SetDeadlineSink(m_config.scriptDeadline);
    if (!m_config.pageScript.empty()) {
        std::ifstream in(m_config.pageScript, std::ios::binary);
        if (!in) {
            error = "cannot read the page script " + m_config.pageScript;
            return false;
        }
        std::stringstream text;
        text << in.rdbuf();
        RunPageScript(text.str(), m_config.pageScript, 1);
    }

    std::string path = m_config.pluginPath.empty() ? CPluginModule::DefaultPath() : m_config.pluginPath;
    m_module = CPluginModule::Load(path, error);
    if (!m_module)
        return false;

    m_pluginFuncs = NPPluginFuncs();
    m_pluginFuncs.size = sizeof(NPPluginFuncs);
    NPError rc = m_module->GetEntryPoints(&m_pluginFuncs);
    if (rc != NPERR_NO_ERROR) {
        error = "the plug-in refused its entry points (error " + std::to_string(rc) + ")";
        return false;
    }
    m_browserFuncs = NPNetscapeFuncs();
    m_browserFuncs.size = sizeof(NPNetscapeFuncs);
    m_browserFuncs.version = uint16((NP_VERSION_MAJOR << 8) | (m_config.minorVersion & 0xff));
    m_browserFuncs.geturl = NGetURL;
    m_browserFuncs.status = NStatus;
    m_browserFuncs.uagent = NUserAgent;
    m_browserFuncs.getJavaEnv = NGetJavaEnv;
    m_browserFuncs.getJavaPeer = NGetJavaPeer;
    m_browserFuncs.geturlnotify = NGetURLNotify;
    rc = m_module->Initialize(&m_browserFuncs);
    if (rc != NPERR_NO_ERROR) {
        error = "the plug-in failed to initialise (error " + std::to_string(rc) + ")";
        return false;
    }
    m_initialized = true;
    std::string exception = m_runtime.GetPendingException();
    if (!exception.empty()) {
        m_javaErrors.push_back(exception);
        Say("vantri-browser: Java: " + exception);
        m_runtime.ClearException();
    }
    m_runtime.PopFrame(0);
    return true;
}

// --- embeds

int CBrowser::Embed(const std::string& source, const std::vector<std::pair<std::string, std::string>>& params,
                    const std::string& jsName, std::string& error)
{
    if (!m_initialized || !m_pluginFuncs.newp) {
        error = "the plug-in is not loaded";
        return -1;
    }
    std::string path, url, why;
    if (!m_resolver.Resolve(source, path, url, &why)) {
        error = "cannot load " + source + ": " + why;
        return -1;
    }
    // The instance (its player, drawing context and window) and the tag's texts are the page's
    // to afford, before anything of it is made.
    auto dimension = [&](const char* name, int fallback) {
        for (const auto& [n, v] : params) {
            char* end = nullptr;
            const long value = std::strtol(v.c_str(), &end, 10);
            if (ascii_equal_ignoring_case(n, name) && !v.empty() && *end == '\0' && value > 0 && value <= 8192)
                return int(value);
        }
        return fallback;
    };
    std::size_t cost = CPageBudget::InstanceCost(dimension("width", m_config.width), dimension("height", m_config.height));
    for (const auto& [name, value] : params)
        cost += name.size() + value.size();
    CPageCharge charge;
    if (!charge.Resize(cost)) {
        error = "the embed " + jsName + " cannot be hosted: " + CPageBudget::Get().RefusalText();
        return -1;
    }
    auto embed = std::make_unique<PageEmbed>();
    PageEmbed* e = embed.get();
    e->charge = std::move(charge);
    m_embeds.push_back(std::move(embed));
    int index = int(m_embeds.size()) - 1;
    e->npp.ndata = e;
    e->jsName = jsName;
    for (const auto& [name, value] : params) {
        e->names.push_back(name);
        e->values.push_back(value);
    }
    for (std::size_t i = 0; i < e->names.size(); ++i) {
        e->argn.push_back(e->names[i].data());
        e->argv.push_back(e->values[i].data());
    }
    // The peer names its instance by the low half of the instance's address, as a 32-bit
    // browser stored it.
    std::int32_t peerNumber = std::int32_t(std::uint32_t(reinterpret_cast<std::uintptr_t>(&e->npp)));
    e->peer = std::make_shared<CJavaPeer>(m_runtime.FindClassIndex("VantriPlayer"), peerNumber, m_page.get());
    e->peer->SetScriptObserver([this](const std::string& text) {
        if (m_quiet == 0)
            Log("script: " + text);
    });
    e->peer->SetResultObserver(
        [this](const std::string& script, const PageScriptFailure* failure) { OnPluginScript(script, failure); });
    e->peerRef = m_runtime.AddPermanent(e->peer);

    std::string mime = mime_type_of(path);
    e->alive = true;
    NPError rc = m_pluginFuncs.newp(mime.data(), &e->npp, NP_EMBED, int16(e->argn.size()), e->argn.data(),
                                    e->argv.data(), nullptr);
    m_runtime.PopFrame(0);
    if (rc != NPERR_NO_ERROR) {
        e->alive = false;
        error = "the plug-in refused the instance (error " + std::to_string(rc) + ")";
        return -1;
    }
    DefinePlayerObject(*e);

    // Its place on the page: after the instances before it, at the tag's width and height.
    int width = 0, height = 0;
    for (const auto& [name, value] : params) {
        if (ascii_equal_ignoring_case(name, "width"))
            width = CPageLayout::Dimension(value);
        else if (ascii_equal_ignoring_case(name, "height"))
            height = CPageLayout::Dimension(value);
    }
    e->slot = m_layout.Add(width, height);
    e->window = CreateWindow(kPluginClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, m_config.width,
                             m_config.height, m_pageWindow, nullptr, nullptr, nullptr);
    if (e->window) {
        WatchChildWindow(e->window);
        m_layout.SetWindow(e->slot, e->window, [this, e](const RECT& rect) { PlaceEmbed(*e, rect); });
    } else {
        m_layout.Remove(e->slot);
    }
    Layout();
    if (RequestUrl(e, source.c_str(), nullptr, false, nullptr) != NPERR_NO_ERROR) {
        error = "cannot load " + source;
        return -1;
    }
    m_jobs.back()->pageLoad = true;
    return index;
}

void CBrowser::Layout()
{
    if (!m_pageWindow)
        return;
    RECT client{};
    GetClientRect(m_pageWindow, &client);
    int width = client.right > 0 ? client.right : m_config.width;
    int height = client.bottom > 0 ? client.bottom : m_config.height;
    m_laidOutWidth = width;
    m_laidOutHeight = height;
    m_layout.Arrange(width, height);
}

void CBrowser::PlaceEmbed(PageEmbed& e, const RECT& rect)
{
    if (!e.alive || !e.window)
        return;
    const int width = int(rect.right - rect.left);
    const int height = int(rect.bottom - rect.top);
    MoveWindow(e.window, rect.left, rect.top, width, height, TRUE);
    e.npWindow.window = e.window;
    e.npWindow.x = rect.left;
    e.npWindow.y = rect.top;
    e.npWindow.width = uint32(width);
    e.npWindow.height = uint32(height);
    e.npWindow.clipRect = NPRect{0, 0, uint16(height), uint16(width)};
    e.npWindow.type = NPWindowTypeWindow;
    if (!m_pluginFuncs.setwindow)
        return;
    NPWindow copy = e.npWindow; // the plug-in must not keep the browser's record
    NPError rc = m_pluginFuncs.setwindow(&e.npp, &copy);
    std::memset(&copy, 0xcd, sizeof copy);
    m_runtime.PopFrame(0);
    if (rc != NPERR_NO_ERROR)
        Say("vantri-browser: the plug-in did not take its window (error " + std::to_string(rc) + ")");
}

int CBrowser::AddPageInstance(int width, int height)
{
    const int index = m_layout.Add(width, height);
    Layout();
    return index;
}

void CBrowser::PlacePageInstance(int index, HWND window, CPageLayout::Place place)
{
    m_layout.SetWindow(index, window, std::move(place));
}

void CBrowser::DestroyEmbed(int index)
{
    if (index < 0 || std::size_t(index) >= m_embeds.size())
        return;
    PageEmbed& e = *m_embeds[std::size_t(index)];
    if (!e.alive)
        return;
    e.alive = false;
    for (auto& job : m_jobs)
        if (job->embed == &e)
            job->embed = nullptr;
    NPSavedData* saved = nullptr;
    if (m_pluginFuncs.destroy)
        m_pluginFuncs.destroy(&e.npp, &saved);
    m_runtime.PopFrame(0);
    e.peer->Detach();
    m_runtime.ReleasePermanent(e.peerRef);
    e.peerRef = nullptr;
    UnwatchChildWindow(e.window);
    m_layout.Remove(e.slot);
    if (e.window && IsWindow(e.window))
        DestroyWindow(e.window);
    e.window = nullptr;
    e.charge.Clear();
}

CBrowser::PageEmbed* CBrowser::FindEmbed(NPP instance) const
{
    for (const auto& e : m_embeds)
        if (&e->npp == instance && e->alive)
            return e.get();
    return nullptr;
}

HWND CBrowser::GetPluginWindow(int index) const
{
    if (index < 0 || std::size_t(index) >= m_embeds.size())
        return nullptr;
    return m_embeds[std::size_t(index)]->window;
}

NPP CBrowser::GetInstance(int index)
{
    if (index < 0 || std::size_t(index) >= m_embeds.size())
        return nullptr;
    return &m_embeds[std::size_t(index)]->npp;
}

// --- the page's player objects

void CBrowser::DefinePlayerObject(PageEmbed& embed)
{
    std::vector<std::pair<std::string, PageMethod>> methods;
    for (const NativeEntry& n : kNatives) {
        PageEmbed* e = &embed;
        const NativeEntry* entry = &n;
        methods.emplace_back(n.jsName, [this, e, entry](const std::vector<PageValue>& args) {
            PageValue result = CallNative(*e, std::string(entry->native) + "|" + entry->args, entry->result, args);
            // A native that refused its call raised a Java exception with the reason: the call
            // throws it in the page, as LiveConnect does, named by its Java class.
            std::string className, message;
            if (m_runtime.TakeException(className, message))
                return PageValue::Error(className, e->jsName + "." + entry->jsName + ": " + message);
            return result;
        });
    }
    m_page->DefineObject(embed.jsName, methods);
}

PageValue CBrowser::CallNative(PageEmbed& embed, const std::string& nativeAndArgs, char kind,
                               const std::vector<PageValue>& args)
{
    std::size_t bar = nativeAndArgs.find('|');
    std::string native = nativeAndArgs.substr(0, bar);
    std::string argKinds = nativeAndArgs.substr(bar + 1);
    // LiveConnect reaches the natives only when the plug-in gave the browser its Java class.
    if (!embed.alive || !m_pluginFuncs.javaClass)
        return PageValue();
    JRINativeStub stub = m_module->FindStub("VantriPlayer", native);
    if (!stub)
        return PageValue();
    std::size_t frame = m_runtime.PushFrame();
    std::vector<JRISlot> slots(argKinds.size() + 1);
    slots[0].l = embed.peerRef;
    for (std::size_t i = 0; i < argKinds.size(); ++i) {
        const PageValue v = i < args.size() ? args[i] : PageValue();
        if (argKinds[i] == 'F') {
            double d = v.type == PageValue::Type::Number ? v.number
                       : v.type == PageValue::Type::String ? std::strtod(v.text.c_str(), nullptr)
                       : v.type == PageValue::Type::Boolean ? (v.boolean ? 1.0 : 0.0)
                                                             : std::nan("");
            slots[i + 1].f = float(d);
        } else if (v.type == PageValue::Type::Undefined || v.type == PageValue::Type::Null) {
            slots[i + 1].l = nullptr;
        } else {
            std::string text = v.type == PageValue::Type::String   ? v.text
                               : v.type == PageValue::Type::Boolean ? (v.boolean ? "true" : "false")
                                                                    : std::to_string(v.number);
            if (v.type == PageValue::Type::Number && v.number == std::floor(v.number) && std::fabs(v.number) < 1e15)
                text = std::to_string(static_cast<long long>(v.number));
            slots[i + 1].l = m_runtime.NewString(text);
        }
    }
    stub(slots.data(), m_runtime.GetEnv());
    PageValue result;
    switch (kind) {
    case 'z': result = PageValue::Bool(slots[0].z != 0); break;
    case 'o': result = PageValue::String(slots[0].z != 0 ? "on" : "off"); break;
    case 'f': result = PageValue::Number(slots[0].f); break;
    case 's': {
        std::string text;
        result = m_runtime.GetString(slots[0].l, text) ? PageValue::String(text) : PageValue::Null();
        break;
    }
    default: break;
    }
    m_runtime.PopFrame(frame);
    return result;
}

bool CBrowser::RunPageScript(const std::string& code, const std::string& file, long firstLine)
{
    const bool ok = m_page->Run(code, file, nullptr, firstLine);
    m_runtime.PopFrame(0);
    if (!ok)
        OnScriptFailure(m_page->GetFailure());
    return ok;
}

bool CBrowser::RunScript(const std::string& code, std::string* error)
{
    bool ok = m_page->Run(code, "page", error);
    m_runtime.PopFrame(0);
    return ok;
}

// --- page host

void CBrowser::OnAlert(const std::string& text)
{
    if (m_quiet > 0)
        return;
    Log("alert: " + text);
    const bool saidAsFailure = text == m_failureAlert;
    m_failureAlert.clear();
    if (m_config.alertsOnStderr && !saidAsFailure)
        Say("vantri-browser: alert: " + text);
    // The player's alert for a file that an element asked for and that it could not use (its
    // download manager's words); said once a file, with the reason, and it fails the run.
    static constexpr std::string_view kDownloadAlert = "Error while downloading file: ";
    if (m_page->RunsHostScript() && text.size() > kDownloadAlert.size() && text.starts_with(kDownloadAlert))
        ReportUnusableFile(text.substr(kDownloadAlert.size()));
}

void CBrowser::OnConsole(const std::string& text)
{
    Log("console: " + text);
}

void CBrowser::OnStatus(const std::string& text)
{
    m_status = text;
    Log("status: " + text);
}

void CBrowser::OnScriptError(const std::string& text)
{
    m_scriptErrors.Add(text);
}

void CBrowser::OnScriptFailure(const PageScriptFailure& failure)
{
    // Whatever ran when the stop came is named in the log, as no error: the run ends as asked.
    if (failure.byStopSignal) {
        Log(failure.text);
        return;
    }
    if (failure.followsUncompiled || !m_reportedPlaces.Insert(failure.place))
        return;
    OnScriptError(failure.text);
}

namespace {

// Whether a script that ran holds the other as one of its statements: the plug-in retries the
// scripts that failed joined with ";\n".
bool runs_script(const std::string& ran, const std::string& script)
{
    if (ran == script)
        return true;
    const std::string separator = ";\n";
    for (std::size_t at = ran.find(script); at != std::string::npos; at = ran.find(script, at + 1)) {
        const bool starts = at == 0 || ran.compare(at - separator.size(), separator.size(), separator) == 0;
        const std::size_t end = at + script.size();
        const bool ends = end == ran.size() || ran.compare(end, separator.size(), separator) == 0;
        if (starts && ends)
            return true;
    }
    return false;
}

} // namespace

void CBrowser::OnPluginScript(const std::string& script, const PageScriptFailure* failure)
{
    if (!failure) {
        // A retry that ran: the failures it was a retry of are no errors.
        std::erase_if(m_heldFailures, [&](const HeldFailure& held) { return runs_script(script, held.script); });
        return;
    }
    // Nothing to wait for: the run is stopping, or no retry can make the failure good.
    if (failure->byStopSignal || failure->tooDeep) {
        OnScriptFailure(*failure);
        return;
    }
    if (failure->followsUncompiled || m_reportedPlaces.Contains(failure->place))
        return;
    for (const HeldFailure& held : m_heldFailures)
        if (held.failure.place == failure->place)
            return; // the same failure, met again by a retry
    // A page failing in new places faster than the grace ends does not hold them all.
    if (m_heldFailures.size() >= CErrorList::KEPT) {
        const HeldFailure oldest = std::move(m_heldFailures.front());
        m_heldFailures.erase(m_heldFailures.begin());
        OnScriptFailure(oldest.failure);
    }
    m_heldFailures.push_back({script, *failure, CWindowSystem::Instance().Now()});
}

void CBrowser::SettleHeldFailures(bool all)
{
    if (m_heldFailures.empty())
        return;
    const std::uint64_t now = CWindowSystem::Instance().Now();
    std::vector<HeldFailure> due;
    std::erase_if(m_heldFailures, [&](HeldFailure& held) {
        if (!all && now - held.since < kRetryGraceMs)
            return false;
        due.push_back(std::move(held));
        return true;
    });
    for (const HeldFailure& held : due)
        OnScriptFailure(held.failure);
}

void CBrowser::StartPageTimer(std::int32_t id, std::int32_t delayMs, bool)
{
    // Repeating or not, a page timer is a window timer of the page; the page stops a one-shot
    // timer when it fires.
    SetTimer(m_pageWindow, kPageTimerBase + UINT_PTR(std::uint32_t(id)), UINT(delayMs), nullptr);
}

void CBrowser::StopPageTimer(std::int32_t id)
{
    KillTimer(m_pageWindow, kPageTimerBase + UINT_PTR(std::uint32_t(id)));
}

void CBrowser::OnOutOfMemory(const std::string& where)
{
    EndForMemory(where);
}

std::optional<std::uint64_t> CBrowser::PageClock()
{
    return CWindowSystem::Instance().Now();
}

// --- streams

NPError CBrowser::RequestUrl(PageEmbed* embed, const char* url, const char* target, bool notify, void* notifyData)
{
    if (!embed || !url)
        return NPERR_INVALID_PARAM;
    if (target) {
        // Navigation is not performed; the page's log records the request.
        Log(std::string("geturl: ") + url + " " + target);
        if (notify && m_pluginFuncs.urlnotify) {
            auto job = std::make_unique<StreamJob>();
            job->embed = embed;
            job->requestedUrl = job->url = url;
            job->notify = true;
            job->notifyData = notifyData;
            job->step = 3;
            Queue(std::move(job));
        }
        return NPERR_NO_ERROR;
    }
    auto job = std::make_unique<StreamJob>();
    job->embed = embed;
    job->requestedUrl = job->url = url;
    job->notify = notify;
    job->notifyData = notifyData;
    // A stream without notification replaces what the instance plays (the page's source, or
    // a source the page script set).
    job->source = !notify;
    std::string why;
    if (!m_resolver.Resolve(url, job->path, job->url, &why))
        job->failure = why; // refused like a failed download, reported when its turn comes
    job->mime = mime_type_of(job->path);
    Queue(std::move(job));
    return NPERR_NO_ERROR;
}

void CBrowser::Queue(std::unique_ptr<StreamJob> job)
{
    m_jobs.push_back(std::move(job));
    if (!m_streamMessagePosted && m_pageWindow) {
        m_streamMessagePosted = true;
        PostMessage(m_pageWindow, WM_APP_STREAMS, 0, 0);
    }
}

void CBrowser::StepStreams()
{
    m_streamMessagePosted = false;
    if (m_jobs.empty())
        return;
    std::unique_ptr<StreamJob> job = std::move(m_jobs.front());
    m_jobs.pop_front();
    bool more = job->embed && job->embed->alive && StepJob(*job);
    if (more)
        m_jobs.push_back(std::move(job));
    m_runtime.PopFrame(0);
    if (!m_jobs.empty() && !m_streamMessagePosted) {
        m_streamMessagePosted = true;
        PostMessage(m_pageWindow, WM_APP_STREAMS, 0, 0);
    }
}

void CBrowser::ReportSourceFailure(const StreamJob& job, const std::string& message)
{
    if (m_loadError.empty())
        m_loadError = message;
    // The page's first source is reported by whoever embedded it.
    if (!job.pageLoad)
        m_sourceErrors.Add(message);
    else if (m_loadFailureReporter)
        m_loadFailureReporter(message);
}

void CBrowser::ReportFileFailure(const std::string& url, const std::string& message)
{
    m_failedFiles.Insert(url);
    m_fileErrors.Add(message);
}

void CBrowser::ReportUnusableFile(const std::string& url)
{
    std::string path, resolved;
    if (m_failedFiles.Contains(url) || !m_resolver.Resolve(url, path, resolved))
        return;
    if (browser_is_model_file(path))
        return;
    std::string why = browser_check_image(path, url);
    ReportFileFailure(url, !why.empty() ? why : url + ": the player could not use it");
}

void CBrowser::FailJob(StreamJob& job, const std::string& why)
{
    const std::string message = "cannot load " + job.requestedUrl + ": " + why;
    if (job.notify && m_pluginFuncs.urlnotify) {
        // The plug-in tells the user of the element that waited for it.
        ReportFileFailure(job.requestedUrl, message);
        Trace("notify " + job.requestedUrl + " " + std::to_string(NPRES_NETWORK_ERR));
        m_pluginFuncs.urlnotify(&job.embed->npp, job.url.c_str(), NPRES_NETWORK_ERR, job.notifyData);
    } else if (job.source) {
        ReportSourceFailure(job, message);
    } else {
        Say("vantri-browser: " + message);
    }
}

// Runs the job's next step; true while it has more.
bool CBrowser::StepJob(StreamJob& job)
{
    NPP instance = &job.embed->npp;
    if (!job.failure.empty()) {
        FailJob(job, job.failure);
        return false;
    }
    switch (job.step) {
    case 0: {
        job.stream.url = job.url.c_str();
        job.stream.notifyData = job.notify ? job.notifyData : nullptr;
        job.stream.ndata = &job;
        uint16 stype = NP_NORMAL;
        Trace("new " + job.requestedUrl);
        NPError rc = m_pluginFuncs.newstream ? m_pluginFuncs.newstream(instance, job.mime.data(), &job.stream, 0, &stype)
                                             : NPERR_GENERIC_ERROR;
        if (rc != NPERR_NO_ERROR) {
            FailJob(job, "the plug-in refused the stream");
            return false;
        }
        job.step = 1;
        return true;
    }
    case 1: {
        // The resolver answers only files inside the page folder: they are handed over as they are.
        if (job.source) {
            // The plug-in shows nothing for a file that is not a scene, mostly without a word.
            std::string why = browser_check_source(job.path, job.requestedUrl);
            if (!why.empty()) {
                ReportSourceFailure(job, why);
                job.refused = true;
            }
        } else if (job.notify) {
            // A model the plug-in cannot read leaves its element empty, mostly without a word.
            std::string why = browser_check_download(job.path, job.requestedUrl);
            if (!why.empty()) {
                ReportFileFailure(job.requestedUrl, why);
                job.reported = true;
            }
        }
        Trace("file " + job.requestedUrl);
        // What the plug-in shows about a source the browser has said it cannot use would say it
        // again: its alerts go unlogged, its message boxes are held.
        QuietScope quiet(*this, job.refused);
        const CHeldMessageBoxes held(job.refused);
        if (m_pluginFuncs.asfile)
            m_pluginFuncs.asfile(instance, &job.stream, job.path.c_str());
        job.step = 2;
        return true;
    }
    case 2: {
        // The plug-in's own alert about a refused source (a parse error, as a block of text that
        // names the file) would only repeat the one line said of it.
        QuietScope quiet(*this, job.refused);
        const CHeldMessageBoxes held(job.refused);
        Trace("end " + job.requestedUrl);
        const CUserDialogs& dialogs = CWindowSystem::Instance().Dialogs();
        const std::size_t boxesBefore = dialogs.MessageBoxCount();
        if (m_pluginFuncs.destroystream)
            m_pluginFuncs.destroystream(instance, &job.stream, NPRES_DONE);
        // The page has loaded: it is laid out once more, as a browser reflows a loaded page.
        if (job.pageLoad)
            Layout();
        // A model source is read as it is shown, at the end of its stream or at that layout; the
        // only boxes the plug-in shows then are the model reader's, which refused the file (one
        // the check refused was said already).
        if (job.source && !job.refused && job.embed && job.embed->alive &&
            mime_type_of(job.path) == "application/x-vtz" && dialogs.MessageBoxCount() > boxesBefore)
            ReportSourceFailure(job, "cannot show " + job.requestedUrl + ": " +
                                         (boxesBefore < dialogs.messageBoxes.size()
                                              ? dialogs.messageBoxes[boxesBefore].text
                                              : std::string("the model reader refused it")));
        job.step = 3;
        return job.notify;
    }
    case 3: {
        if (job.notify)
            Trace("notify " + job.requestedUrl + " " + std::to_string(NPRES_DONE));
        // The model reader's box about a model said at its arrival adds nothing.
        const CHeldMessageBoxes held(job.reported);
        if (job.notify && m_pluginFuncs.urlnotify)
            m_pluginFuncs.urlnotify(instance, job.url.c_str(), NPRES_DONE, job.notifyData);
        return false;
    }
    default: return false;
    }
}

// --- running

bool CBrowser::Run(int ms)
{
    if (m_closed || !m_memoryEnd.empty() || CheckHeap())
        return false;
    long remaining = ms;
    for (;;) {
        DWORD slice = DWORD(ms < 0 ? kLoopSliceMs : std::min<long>(remaining, kLoopSliceMs));
        Win32LoopResult r{Win32LoopEnd::TimeUp, 0};
        try {
            r = win32_run_message_loop_for(slice);
        } catch (const std::bad_alloc&) {
            // Whatever the page was doing could not get memory: the page ends, as past its heap
            // limit, rather than go on with half of something done.
            EndForMemory("the memory ran out");
        }
        if (!m_memoryEnd.empty() || CheckHeap()) {
            m_runtime.PopFrame(0);
            return false;
        }
        // References the plug-in made while handling messages live until control is back here.
        m_runtime.PopFrame(0);
        ReportMessageBoxes();
        SettleHeldFailures(false);
        if (r.end == Win32LoopEnd::Quit) {
            m_closed = true;
            return false;
        }
        if (r.end == Win32LoopEnd::Idle)
            return true;
        // A stop signal is taken between two turns of the loop, not only at the slice's end.
        if (m_config.stopFlag && m_config.stopFlag->load() != 0)
            return true;
        if (ms >= 0) {
            remaining -= long(slice);
            if (remaining <= 0)
                return true;
        }
    }
}

void CBrowser::EndForMemory(const std::string& why)
{
    if (!m_memoryEnd.empty())
        return;
    m_memoryEnd = why;
    if (m_page)
        m_page->StopForMemory();
    // The loop that runs now ends at its next turn, a menu's included.
    PostQuitMessage(1);
}

bool CBrowser::CheckHeap()
{
    std::size_t held = 0;
    if (m_memoryEnd.empty() && m_heapCeiling.Passed(&held))
        EndForMemory(m_heapCeiling.Text(held));
    return !m_memoryEnd.empty();
}

void CBrowser::ReportMessageBoxes()
{
    const CUserDialogs& dialogs = CWindowSystem::Instance().Dialogs();
    const auto& boxes = dialogs.messageBoxes;
    if (win32_backend() != Win32Backend::Headless) {
        // A display writes them itself.
        m_reportedBoxes = boxes.size();
        m_reportedPastRecord = dialogs.shownBoxesPastRecord;
        return;
    }
    // A held box is about a file the browser has said it cannot use.
    for (; m_reportedBoxes < boxes.size(); ++m_reportedBoxes)
        if (!boxes[m_reportedBoxes].held)
            m_boxes.Add(boxes[m_reportedBoxes].caption + ": " + boxes[m_reportedBoxes].text);
    m_boxes.AddUnknown(dialogs.shownBoxesPastRecord - m_reportedPastRecord);
    m_reportedPastRecord = dialogs.shownBoxesPastRecord;
}

void CBrowser::EndAfter(long ms)
{
    if (m_pageWindow)
        SetTimer(m_pageWindow, kEndTimer, UINT(std::max(0L, ms)), nullptr);
}

std::optional<CPageLayout::FramePlace> CBrowser::SnapshotPlaceOf(HWND window) const
{
    return m_layout.PlaceOf(window, PageColor());
}

bool CBrowser::HasInstanceWindow() const
{
    const std::vector<HWND> windows = m_layout.Windows();
    return std::any_of(windows.begin(), windows.end(), [](HWND window) { return IsWindow(window) != FALSE; });
}

bool CBrowser::ReadPageFrame(WglImage& picture)
{
    const bool read = m_layout.Compose(
        [](HWND window, WglImage& frame) { return IsWindow(window) && read_window_frame(window, frame); }, PageColor(),
        picture);
    m_runtime.PopFrame(0);
    return read;
}

void CBrowser::WatchChildWindow(HWND window)
{
    if (window && std::find(m_watchedWindows.begin(), m_watchedWindows.end(), window) == m_watchedWindows.end())
        m_watchedWindows.push_back(window);
}

void CBrowser::UnwatchChildWindow(HWND window)
{
    std::erase(m_watchedWindows, window);
}

void CBrowser::OnChildDestroyed(HWND child)
{
    const auto watched = std::find(m_watchedWindows.begin(), m_watchedWindows.end(), child);
    if (m_tearingDown || watched == m_watchedWindows.end())
        return;
    m_watchedWindows.erase(watched);
    // Destroyed by another program on the display (its owner unwatches it first): the page has
    // lost what it showed. What it shows now is its last picture, read while the window is whole.
    if (!m_lastFrame && m_layout.Holds(child)) {
        WglImage picture;
        if (ReadPageFrame(picture))
            m_lastFrame = std::move(picture);
    }
    PostQuitMessage(0);
}

bool CBrowser::WriteSnapshot(const std::string& path, std::string& error)
{
    // A page or an instance's window that went keeps what the page showed last, whatever is left.
    if (m_lastFrame)
        return write_snapshot_image(*m_lastFrame, path, error);
    if (!HasInstanceWindow()) {
        // The page window went before its instances drew a frame that could be kept.
        error = m_pageWindow ? "no plug-in window to take a snapshot of"
                             : "no frame was drawn, so " + path + " was not written";
        return false;
    }
    WglImage picture;
    if (!ReadPageFrame(picture)) {
        error = "no frame could be read back for " + path;
        return false;
    }
    return write_snapshot_image(picture, path, error);
}

bool read_window_frame(HWND window, WglImage& image)
{
    // The frame is read as the window completes it, before its buffers swap: then the buffer
    // holds that frame whatever the driver does at a swap, and a window that draws nothing gives
    // no frame, never a black one or another window's.
    bool read = false;
    std::function<void(HWND)> outer = wgl_set_frame_observer([&](HWND drawn) {
        if (drawn == window)
            read = wgl_read_pixels(image);
    });
    InvalidateRect(window, nullptr, FALSE);
    UpdateWindow(window);
    wgl_set_frame_observer(std::move(outer));
    return read;
}

bool write_snapshot_image(const WglImage& image, const std::string& path, std::string& error)
{
    errno = 0;
    if (!snapshot_write_png(path, image)) {
        const int why = errno;
        error = "cannot write the snapshot " + path + ": " + (why ? std::strerror(why) : "the PNG writer failed");
        return false;
    }
    return true;
}

// --- the page window and the browser table

LRESULT CBrowser::PageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CBrowser* browser = g_active;
    if (browser && window == browser->m_pageWindow) {
        switch (message) {
        case WM_APP_STREAMS:
            browser->StepStreams();
            return 0;
        case WM_TIMER:
            if (wParam >= kPageTimerBase) {
                browser->m_page->FireTimer(std::int32_t(std::uint32_t(wParam - kPageTimerBase)));
                return 0;
            }
            if (wParam == kEndTimer) {
                KillTimer(window, kEndTimer);
                PostQuitMessage(0);
                return 0;
            }
            break;
        case WM_PARENTNOTIFY:
            if (LOWORD(wParam) == WM_DESTROY)
                browser->OnChildDestroyed(reinterpret_cast<HWND>(lParam));
            return 0;
        case WM_SIZE:
            if (LOWORD(lParam) != browser->m_laidOutWidth || HIWORD(lParam) != browser->m_laidOutHeight)
                browser->Layout();
            return 0;
        case WM_DESTROY:
            // The page goes, closed by the user or its window destroyed by another program: what
            // its instances show now is its last picture, which a snapshot asked for still writes
            // once the windows are gone.
            if (!browser->m_tearingDown && !browser->m_lastFrame) {
                WglImage picture;
                if (browser->ReadPageFrame(picture))
                    browser->m_lastFrame = std::move(picture);
            }
            browser->m_pageWindow = nullptr;
            PostQuitMessage(0);
            return 0;
        default: break;
        }
    }
    return DefWindowProc(window, message, wParam, lParam);
}

NPError CBrowser::NGetURL(NPP instance, const char* url, const char* target)
{
    CBrowser* b = g_active;
    PageEmbed* e = b ? b->FindEmbed(instance) : nullptr;
    if (!e)
        return NPERR_INVALID_INSTANCE_ERROR;
    return b->RequestUrl(e, url, target, false, nullptr);
}

NPError CBrowser::NGetURLNotify(NPP instance, const char* url, const char* target, void* notifyData)
{
    CBrowser* b = g_active;
    PageEmbed* e = b ? b->FindEmbed(instance) : nullptr;
    if (!e)
        return NPERR_INVALID_INSTANCE_ERROR;
    return b->RequestUrl(e, url, target, true, notifyData);
}

void CBrowser::NStatus(NPP instance, const char* message)
{
    CBrowser* b = g_active;
    if (!b || !b->FindEmbed(instance))
        return;
    b->m_status = message ? message : "";
    b->Log("status: " + b->m_status);
}

const char* CBrowser::NUserAgent(NPP)
{
    return "vantri-browser/1.0";
}

JRIEnv* CBrowser::NGetJavaEnv()
{
    CBrowser* b = g_active;
    return b && b->m_config.withJava ? b->m_runtime.GetEnv() : nullptr;
}

jref CBrowser::NGetJavaPeer(NPP instance)
{
    CBrowser* b = g_active;
    PageEmbed* e = b ? b->FindEmbed(instance) : nullptr;
    return e && b->m_config.withJava ? e->peerRef : nullptr;
}
