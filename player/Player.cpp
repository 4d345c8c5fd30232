/*
 * Holds the host-independent side of a player. Key events gather the scene's and each solid's key
 * scripts into one page script. Setters store settings and pass animation, examiner and frame rate
 * on to the view when one is installed, and the source setters keep the XML-file and data-island
 * flags opposite. Errors reach the page as escaped alert scripts through the host's ExecScript,
 * and run failures are told to the hosting program before the alert. ExecScriptRetriedByCaller
 * takes a failed text back out of the pending script.
 */
#include "player/Player.h"

#include <new>

#include "core/events/EventType.h"
#include "core/Scene.h"
#include "core/ScriptText.h"
#include "core/solids/Solid.h"
#include "math/AsciiText.h"
#include "math/NumberText.h"
#include "platform/services/RunFailures.h"
#include "player/DownloadManager.h"
#include "player/Renderer.h"
#include "player/SceneDocument.h"
#include "player/View.h"

namespace {

// 1 for "on", 0 for "off" (any case), -1 for anything else.
int on_off(const std::string& text)
{
    // The comparison ignores case, so "ON" gives 1 and "Off" gives 0.
    if (ascii_equal_nocase(text.c_str(), "on"))
        return 1;
    if (ascii_equal_nocase(text.c_str(), "off"))
        return 0;
    return -1;
}

} // namespace

CPlayer::CPlayer()
{
    // The download manager is given this player at construction, before any view or scene exists;
    // the display path hands it the scene later through SetScene.
    m_downloadManager = std::make_unique<CDownloadManager>(this);
}

CPlayer::~CPlayer()
{
    // Explicit release order: the view first, then the scene document before the scene it fills,
    // then the scene, the default model, and last the download manager, which holds a pointer to
    // the scene.
    m_view.reset();
    m_sceneDocument.reset();
    m_scene.reset();
    m_defaultModel.reset();
    m_downloadManager.reset();
}

void CPlayer::SetView(std::unique_ptr<CView> view)
{
    m_view = std::move(view);
}

// --- key events

bool CPlayer::OnKeyDown(int virtualKey, int character)
{
    if (!m_scene)
        return false;
    // The scene's own key script comes first, then each solid's in index order; all are
    // concatenated and run as one page script, and null solids are skipped.
    std::string script = m_scene->GetKeyEventScript(EVENT_KEY_DOWN, virtualKey, character);
    for (int i = 0; i < m_scene->GetSolidCount(); ++i) {
        if (CSolid* solid = m_scene->GetSolid(i))
            script += solid->GetKeyEventScript(EVENT_KEY_DOWN, virtualKey, character);
    }
    ExecScript(script);
    // True whenever a scene exists, even when no handler produced any text; false only when there
    // is no scene.
    return true;
}

bool CPlayer::OnKeyUp(int virtualKey, int character)
{
    if (!m_scene)
        return false;
    // Same gathering as OnKeyDown, with the key-up event type.
    std::string script = m_scene->GetKeyEventScript(EVENT_KEY_UP, virtualKey, character);
    for (int i = 0; i < m_scene->GetSolidCount(); ++i) {
        if (CSolid* solid = m_scene->GetSolid(i))
            script += solid->GetKeyEventScript(EVENT_KEY_UP, virtualKey, character);
    }
    ExecScript(script);
    return true;
}

// --- settings

void CPlayer::SetAnimationText(const std::string& text)
{
    int v = on_off(text);
    // Unrecognised text keeps the current value but still sends it to the view again, so the view
    // matches the stored setting.
    SetAnimation(v == -1 ? m_animation : v == 1);
}

void CPlayer::SetAnimation(bool on)
{
    m_animation = on;
    if (m_view)
        m_view->SetAnimation(on);
}

bool CPlayer::GetAnimation()
{
    // The view's value wins over the cached one and refreshes it, so a change made in the view is
    // seen here and kept after the view goes.
    if (m_view)
        m_animation = m_view->GetAnimation();
    return m_animation;
}

void CPlayer::SetBackColorText(const std::string& text)
{
    m_backColorText = text;
    unsigned value;
    // Only text starting with "#" is parsed, the rest read by text_scan_hex; on failure the colour
    // stays as it was, while the text itself is always kept verbatim for GetBackColorText.
    if (!text.empty() && text[0] == '#' && text_scan_hex(text.c_str() + 1, value))
        m_backColor = std::int32_t(value);
    SetBackColor(m_backColor);
}

void CPlayer::SetBackColor(std::int32_t color)
{
    m_backColor = color;
}

std::int32_t CPlayer::GetBackColor()
{
    return m_backColor;
}

std::string CPlayer::GetBackColorText()
{
    return m_backColorText;
}

void CPlayer::SetContextMenuText(const std::string& text)
{
    int v = on_off(text);
    // Unlike the animation and examiner setters, unrecognised text changes nothing at all here.
    if (v != -1)
        SetContextMenu(v == 1);
}

void CPlayer::SetContextMenu(bool on)
{
    m_contextMenu = on;
}

bool CPlayer::GetContextMenu()
{
    return m_contextMenu;
}

void CPlayer::SetExaminerText(const std::string& text)
{
    int v = on_off(text);
    SetExaminer(v == -1 ? m_examiner : v == 1);
}

void CPlayer::SetExaminer(bool on)
{
    m_examiner = on;
    if (m_view)
        m_view->SetExaminer(on);
}

bool CPlayer::GetExaminer()
{
    if (m_view)
        m_examiner = m_view->GetExaminer();
    return m_examiner;
}

void CPlayer::SetMeasuredFramesPerSecond(float fps)
{
    m_measuredFramesPerSecond = fps;
}

void CPlayer::SetFramesPerSecond(float fps)
{
    m_framesPerSecond = fps;
    // Without a view and its renderer the rate is only stored.
    if (m_view && m_view->GetRenderer())
        m_view->GetRenderer()->SetFrameRate(fps);
}

float CPlayer::GetMeasuredFramesPerSecond()
{
    return m_measuredFramesPerSecond;
}

float CPlayer::GetFramesPerSecond()
{
    return m_framesPerSecond;
}

void CPlayer::SetHref(const std::string& href)
{
    m_href = href;
}

std::string CPlayer::GetHref()
{
    return m_href;
}

void CPlayer::SetShowStatsText(const std::string& text)
{
    int v = on_off(text);
    if (v != -1)
        SetShowStats(v == 1);
}

void CPlayer::SetShowStats(bool on)
{
    m_showStats = on;
}

bool CPlayer::GetShowStats()
{
    return m_showStats;
}

void CPlayer::SetTrianglesPerSecond(float value)
{
    m_trianglesPerSecond = value;
}

float CPlayer::GetTrianglesPerSecond()
{
    return m_trianglesPerSecond;
}

// --- source

void CPlayer::SetModelFilePath(const std::string& path)
{
    m_modelFilePath = path;
}

std::string CPlayer::GetModelFilePath()
{
    return m_modelFilePath;
}

void CPlayer::SetSourceIsXMLFile(bool isFile)
{
    // The file and data-island flags are kept opposite; the model flag is left as it is, and
    // GetSourceForMessages checks the data island before the file.
    m_sourceIsXMLFile = isFile;
    m_sourceIsXMLId = !isFile;
}

bool CPlayer::GetSourceIsXMLFile()
{
    return m_sourceIsXMLFile;
}

void CPlayer::SetSceneDocument(std::unique_ptr<CSceneDocument> document)
{
    m_sceneDocument = std::move(document);
}

CSceneDocument* CPlayer::GetSceneDocument()
{
    return m_sceneDocument.get();
}

void CPlayer::SetXMLFilePath(const std::string& path)
{
    m_xmlFilePath = path;
    // Setting a path also makes the XML file the source, dropping any data-island source.
    m_sourceIsXMLFile = true;
    m_sourceIsXMLId = false;
}

std::string CPlayer::GetXMLFilePath()
{
    return m_xmlFilePath;
}

CView* CPlayer::GetView()
{
    return m_view.get();
}

void CPlayer::SetXMLId(const std::string& id)
{
    m_xmlId = id;
    // Setting an id also makes the data island the source, dropping any XML-file source.
    m_sourceIsXMLId = true;
    m_sourceIsXMLFile = false;
}

std::string CPlayer::GetXMLId()
{
    return m_xmlId;
}

void CPlayer::ShowAbout() {}

// --- scripts

bool CPlayer::ExecScriptRetriedByCaller(const std::string& text)
{
    if (text.empty())
        return true; // nothing to run, and the failed flag would be that of an older script
    // Length of the pending script before this run, used to find where the host appended the
    // failed text.
    const std::size_t before = m_pendingScript.size();
    ExecScript(text);
    if (!m_scriptFailed)
        return true;
    // The host appended the text, after ";\n" when something was pending; scripts of a frame
    // drawn for it may follow, each after its own ";\n", and stay.
    const std::size_t start = before == 0 ? 0 : before + 2;
    // The text is removed only when found exactly where it was appended; otherwise the pending
    // script is left alone and false is still returned.
    if (start <= m_pendingScript.size() && m_pendingScript.compare(start, text.size(), text) == 0) {
        std::size_t end = start + text.size();
        if (before == 0 && end < m_pendingScript.size())
            end += 2; // the separator after it
        // Erasing from before rather than start also takes the leading separator when something
        // was already pending.
        m_pendingScript.erase(before, end - before);
    }
    return false;
}

// --- errors

void CPlayer::ReportError(const std::string& text)
{
    std::string script = "alert('";
    // The text goes through script_append_escaped into the single-quoted literal of the alert
    // call, so the caller passes plain text.
    script_append_escaped(script, text);
    script += "')";
    ExecScript(script);
}

void CPlayer::ReportRunFailure(const std::string& text)
{
    // A limit passed is an error: the program hosting the player fails its run. It hears first,
    // so that it can tell the alert that follows from the page's own.
    run_failure_report(text);
    ReportError(text);
}

void CPlayer::ReportSimulationStop(const std::string& reason)
{
    // The message reads "<source>: the simulation stopped: <reason>", with the source named as
    // GetSourceForMessages names it.
    ReportRunFailure(GetSourceForMessages() + ": the simulation stopped: " + reason);
}

void CPlayer::ReportSceneLimit(const std::string& refusal)
{
    ReportRunFailure(GetSourceForMessages() + ": " + refusal);
}

void CPlayer::ReportOutOfMemory(const std::string& why)
{
    // The flag is set before the message is built, so a second shortage, even one raised while
    // this report runs, is not reported again.
    if (m_memoryRanOut)
        return;
    m_memoryRanOut = true;
    const std::string text = GetSourceForMessages() + ": " + why;
    // Told to the hosting program first: the page's alert needs memory of its own.
    run_failure_report(text);
    // A shortage while the alert script is built or run is swallowed, since the hosting program
    // has already been told.
    try {
        ReportError(text);
    } catch (const std::bad_alloc&) {
    }
}

std::string CPlayer::GetSourceForMessages() const
{
    // The data island is checked first, then the XML file, then the model, and only then the
    // generic name; e.g. a file source with no source name set is named by its path.
    if (m_sourceIsXMLId)
        return "the XML data island \"" + m_xmlId + "\"";
    if (m_sourceIsXMLFile)
        return m_xmlSourceName.empty() ? m_xmlFilePath : m_xmlSourceName;
    if (m_sourceIsModel)
        return m_modelSourceName.empty() ? m_modelFilePath : m_modelSourceName;
    return "the scene";
}
