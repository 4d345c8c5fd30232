#include "hosts/plugin/PluginPlayer.h"

#include <cmath>
#include <cstring>

#include "core/ScriptText.h"
#include "math/AsciiText.h"
#include "math/NumberText.h"
#include "hosts/plugin/BrowserCalls.h"
#include "hosts/plugin/JavaClassTables.h"
#include "hosts/plugin/PluginFactories.h"
#include "hosts/plugin/PluginState.h"
#include "player/DownloadManager.h"
#include "player/SceneDocument.h"
#include "player/View.h"

namespace {

// "%f" with 0 for a text that holds no (finite) number.
float read_rate(const char* text)
{
    float v = 0.0f;
    if (!text_scan_float(text ? text : "", v))
        v = 0.0f;
    return v;
}

bool ends_with(const char* url, const char* tail)
{
    std::size_t n = std::strlen(url);
    std::size_t t = std::strlen(tail);
    return n >= t && std::memcmp(url + n - t, tail, t) == 0;
}

} // namespace

CPluginPlayer::CPluginPlayer() = default;

CPluginPlayer::~CPluginPlayer() = default;

void CPluginPlayer::SetInstance(NPP instance)
{
    m_instance = instance;
    CPluginState::Get().instances.SetCurrent(instance);
}

// --- host services

void CPluginPlayer::CreateSceneDocument()
{
    std::unique_ptr<CSceneDocument> document = plugin_create_scene_document();
    CSceneDocument* raw = document.get();
    SetSceneDocument(std::move(document));
    if (raw)
        raw->SetPlayer(this);
}

std::string CPluginPlayer::FormatTimerScript(const char* function, const std::string& code, float milliseconds)
{
    std::string text = function;
    text += " ('";
    script_append_escaped(text, code);
    text += "', ";
    text += text_format_d(ClampDelay(milliseconds));
    text += ");";
    return text;
}

void CPluginPlayer::ClearInterval(std::int32_t id)
{
    ExecScript("clearInterval (" + text_format_d(id) + ");");
}

void CPluginPlayer::ClearTimeout(std::int32_t id)
{
    ExecScript("clearTimeout (" + text_format_d(id) + ");");
}

std::int32_t CPluginPlayer::SetTimeout(const std::string& code, float milliseconds)
{
    return ExecScript(FormatTimerScript("setTimeout", code, milliseconds));
}

std::int32_t CPluginPlayer::SetInterval(const std::string& code, float milliseconds)
{
    return ExecScript(FormatTimerScript("setInterval", code, milliseconds));
}

void CPluginPlayer::ShowStatus(const std::string& text)
{
    if (m_instance)
        NPN_Status(m_instance, text.c_str());
}

std::int32_t CPluginPlayer::ExecScript(const std::string& text)
{
    if (!m_instance || text.empty())
        return 0;
    JRIEnv* env = NPN_GetJavaEnv();
    jref peer = NPN_GetJavaPeer(m_instance);
    if (!env || !*env || !peer)
        return 0;
    const CJavaClass& vp = CPluginState::Get().vantriPlayerClass;
    JRIMethodID execScript = vp.GetId(VP_EXEC_SCRIPT);
    JRIMethodID getError = vp.GetId(VP_GET_ERROR_EXEC_SCRIPT);
    JRIMethodID getTimerId = vp.GetId(VP_GET_TIMER_ID);
    if (execScript == JRIUninitialized || getError == JRIUninitialized || getTimerId == JRIUninitialized)
        return 0;
    const JRIEnvInterface& f = **env;

    JRISlot arg;
    arg.l = f.NewStringUTF(env, text.data(), jint(text.size()));
    f.CallMethod(env, peer, execScript, &arg, 1);
    m_scriptFailed = f.CallMethodBoolean(env, peer, getError, nullptr, 0) != 0;
    if (m_scriptFailed) {
        // Kept for one more run at the view's next timer tick.
        if (!m_pendingScript.empty())
            m_pendingScript += ";\n";
        m_pendingScript += text;
    }
    // Without animation nothing else draws the effect of the script. A frame drawn here may run
    // scripts itself; those do not draw again.
    if (!GetAnimation() && m_view && !m_renderingForScript) {
        m_renderingForScript = true;
        m_view->RenderFrame();
        m_renderingForScript = false;
    }
    return f.CallMethodInt(env, peer, getTimerId, nullptr, 0);
}

void CPluginPlayer::RequestDownload(const std::string& url, CSceneElement* element)
{
    if (!m_instance || url.empty())
        return;
    // A url requested before is served from its record: only a new one starts a download.
    if (!m_downloadManager->AddRequest(url, element))
        return;
    auto request = std::make_unique<Request>();
    request->url = url;
    Request* raw = request.get();
    m_requests.push_back(std::move(request));
    if (NPN_GetURLNotify(m_instance, url.c_str(), nullptr, raw) != NPERR_NO_ERROR) {
        // Refused (an old browser, a bad url): the waiting element hears of the failure now
        // rather than keeping its solid from loading for ever.
        std::erase_if(m_requests, [raw](const std::unique_ptr<Request>& r) { return r.get() == raw; });
        m_downloadManager->OnDownloadDone(url, std::string());
    }
}

void CPluginPlayer::OpenLink(const std::string& url)
{
    if (m_instance && !url.empty())
        NPN_GetURL(m_instance, url.c_str(), "_parent");
}

// --- instance callbacks

void CPluginPlayer::ReadParameters(int argc, char* argn[], char* argv[])
{
    if (argc <= 0 || !argn || !argv)
        return;
    for (int i = 0; i < argc; ++i) {
        const char* name = argn[i];
        const char* value = argv[i] ? argv[i] : "";
        if (!name)
            continue;
        if (ascii_equal_nocase(name, "src"))
            NoteSourceName(value);
        else if (ascii_equal_nocase(name, "animation"))
            SetAnimationText(value);
        else if (ascii_equal_nocase(name, "backColor"))
            SetBackColorText(value);
        else if (ascii_equal_nocase(name, "contextMenu"))
            SetContextMenuText(value);
        else if (ascii_equal_nocase(name, "examiner"))
            SetExaminerText(value);
        else if (ascii_equal_nocase(name, "framesPerSecond"))
            SetFramesPerSecond(read_rate(value));
        else if (ascii_equal_nocase(name, "href"))
            SetHref(value);
        else if (ascii_equal_nocase(name, "showStats"))
            SetShowStatsText(value);
        else if (ascii_equal_nocase(name, "trianglesPerSecond"))
            SetTrianglesPerSecond(read_rate(value));
    }
}

void CPluginPlayer::NoteSourceName(const std::string& name)
{
    if (name.empty())
        return;
    // A source arrives soon after it is asked for: a few of the latest names are enough, and a page
    // that asks without end does not grow the list.
    constexpr std::size_t kKeptNames = 8;
    std::erase(m_sourceNames, name);
    if (m_sourceNames.size() == kKeptNames)
        m_sourceNames.erase(m_sourceNames.begin());
    m_sourceNames.push_back(name);
}

std::string CPluginPlayer::PageNameOf(const std::string& url) const
{
    const std::string* best = nullptr;
    for (const std::string& name : m_sourceNames) {
        const bool named = url == name || (url.size() > name.size() && url.ends_with(name) &&
                                           url[url.size() - name.size() - 1] == '/');
        if (named && (!best || name.size() > best->size()))
            best = &name;
    }
    return best ? *best : url;
}

CPluginPlayer::Request* CPluginPlayer::FindRequest(const void* notifyData) const
{
    for (const auto& r : m_requests)
        if (r.get() == notifyData)
            return r.get();
    return nullptr;
}

CPluginPlayer::Stream* CPluginPlayer::FindStream(const void* pdata) const
{
    for (const auto& s : m_streams)
        if (s.get() == pdata)
            return s.get();
    return nullptr;
}

void CPluginPlayer::DropStream(const Stream* stream)
{
    std::erase_if(m_streams, [stream](const std::unique_ptr<Stream>& s) { return s.get() == stream; });
}

NPError CPluginPlayer::NewStream(NPMIMEType, NPStream* stream, uint16* stype)
{
    if (!m_instance)
        return NPERR_INVALID_INSTANCE_ERROR;
    if (!stream)
        return NPERR_GENERIC_ERROR;
    auto record = std::make_unique<Stream>();
    record->request = nullptr;
    if (stream->notifyData) {
        // A download's stream: it never changes the source.
        record->request = FindRequest(stream->notifyData);
        record->kind = record->request ? StreamKind::Download : StreamKind::Foreign;
    } else if (stream->url && ends_with(stream->url, ".xml")) {
        // Compared exactly: ".XML" is not taken as XML.
        record->kind = StreamKind::Xml;
        m_sourceIsXMLFile = true;
        m_sourceIsModel = false;
        m_sceneShown = false;
    } else if (stream->url) {
        m_sourceIsXMLFile = false;
        record->kind = StreamKind::Other;
        if (ends_with(stream->url, ".vtz")) {
            record->kind = StreamKind::Model;
            m_sourceIsModel = true;
        }
    } else {
        record->kind = StreamKind::Other;
    }
    stream->pdata = record.get();
    m_streams.push_back(std::move(record));
    if (stype)
        *stype = NP_ASFILEONLY;
    return NPERR_NO_ERROR;
}

void CPluginPlayer::StreamAsFile(NPStream* stream, const char* fname)
{
    if (!fname || !stream)
        return;
    Stream* record = FindStream(stream->pdata);
    if (!record || record->kind == StreamKind::Foreign)
        return;
    std::string local = m_files.Keep(fname);
    switch (record->kind) {
    case StreamKind::Download:
        // A stream delivered twice for one request keeps only its last file.
        if (record->request->localFile != local)
            m_files.Release(record->request->localFile);
        record->request->localFile = local;
        break;
    case StreamKind::Xml:
        m_sceneShown = false;
        KeepSource(m_xmlFilePath, local, fname);
        SetXMLFilePath(m_xmlFilePath);
        SetXMLSourceName(PageNameOf(stream->url ? stream->url : ""));
        break;
    case StreamKind::Model:
        // A new model source is displayed when its stream ends, window or not.
        m_sceneShown = false;
        KeepSource(m_modelFilePath, local, fname);
        SetModelSourceName(PageNameOf(stream->url ? stream->url : ""));
        break;
    default:
        KeepSource(m_modelFilePath, local, fname);
        break;
    }
}

void CPluginPlayer::KeepSource(std::string& current, const std::string& kept, const char* fname)
{
    // The scene of the previous source was built from its file (the XML document and the model
    // are read whole): the file itself is no longer needed.
    m_files.Release(m_keptSource);
    m_keptSource = kept;
    current = kept.empty() ? std::string(fname) : kept;
}

NPError CPluginPlayer::DestroyStream(NPStream* stream, NPReason)
{
    if (!m_instance)
        return NPERR_INVALID_INSTANCE_ERROR;
    Stream* record = stream ? FindStream(stream->pdata) : nullptr;
    bool source = !record || (record->kind != StreamKind::Download && record->kind != StreamKind::Foreign);
    if (record) {
        DropStream(record);
        stream->pdata = nullptr;
    }
    // Only the end of a source stream displays: a download ending while a new source is on its
    // way must not use up the pending display.
    if (source && m_displayPending) {
        DisplayScene();
        m_displayPending = false;
    }
    return NPERR_NO_ERROR;
}

void CPluginPlayer::URLNotify(const char* url, NPReason reason, void* notifyData)
{
    if (!url || !notifyData)
        return;
    Request* request = FindRequest(notifyData);
    if (!request)
        return;
    const std::string kept = request->localFile;
    const std::string file = reason == NPRES_DONE ? kept : std::string();
    // Matched on the url this player requested: the browser may report another form of it (an
    // absolute, resolved or redirected url), and the waiting elements must hear of the end
    // either way.
    const std::string requested = request->url;
    // The record goes before delivery: delivery runs scripts that may start new requests.
    for (auto& s : m_streams) {
        if (s->request == request) {
            s->request = nullptr;
            s->kind = StreamKind::Foreign;
        }
    }
    std::erase_if(m_requests, [request](const std::unique_ptr<Request>& r) { return r.get() == request; });
    // Once its waiters were served, the caches hold what the file gave (a model, an image, or
    // the failure): the copy goes. Without waiters it stays, for a later request of the url.
    if (m_downloadManager->OnDownloadDone(requested, file) > 0 || file.empty()) {
        m_files.Release(kept);
        m_downloadManager->ReleaseFile(requested);
    }
}

void CPluginPlayer::Print(NPPrint*) {}

int32 CPluginPlayer::Write(int32, int32 len, void*)
{
    return len;
}

int32 CPluginPlayer::WriteReady()
{
    return 0x0FFFFFFF;
}
