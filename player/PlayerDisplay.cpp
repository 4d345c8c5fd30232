#include "player/Player.h"

#include <cmath>
#include <new>

#include "core/events/EventType.h"
#include "core/geoms/GeomURL.h"
#include "core/settings/Limit.h"
#include "core/Scene.h"
#include "core/solids/Solid.h"
#include "core/solids/SolidCamera.h"
#include "core/events/TimerEvent.h"
#include "core/volumes/VolBox.h"
#include "geometry/model/QEMReader.h"
#include "player/DownloadManager.h"
#include "player/Renderer.h"
#include "player/SceneDocument.h"
#include "player/View.h"

namespace {
// Side of procedural texture images of the model the player displays itself.
constexpr int MODEL_TEXTURE_RESOLUTION = 256;
} // namespace

bool CPlayer::DisplayScene()
{
    try {
        return DisplaySceneNow();
    } catch (const std::bad_alloc&) {
        // Whatever the source asked for that could not get memory (elements, bodies, nodes) is
        // left undone; what was made stays shown.
        ReportOutOfMemory("the memory ran out while the scene was made");
        return false;
    }
}

bool CPlayer::DisplaySceneNow()
{
    // A source that is ready before the window is displayed by the next call, once the host has
    // installed the view and its renderer.
    if (!m_view || !m_view->GetRenderer()) {
        m_sceneShown = false;
        return false;
    }
    if (m_sceneShown)
        return false;

    m_view->SetCursor(2);
    ShowStatus("Loading ...");
    m_view->GetRenderer()->AttachScene(nullptr);

    if (m_sourceIsXMLFile || m_sourceIsXMLId) {
        if (!m_sceneDocument)
            CreateSceneDocument();
        if (m_sceneDocument) {
            if (m_sourceIsXMLFile)
                m_sceneDocument->SetSourceFile(m_xmlFilePath);
            else
                m_sceneDocument->SetSourceId(m_xmlId);
            // The player owns the one scene; the document fills it (a model scene before it is
            // emptied like any other).
            if (!m_scene)
                m_scene = std::make_unique<CScene>();
            m_sceneDocument->SetScene(*m_scene);
            m_sceneDocument->Load();
        }
        // Tried once: a source that builds no scene (an empty or broken file) is not read and
        // reported again at the next layout; a new source starts over.
        m_sceneShown = true;
    } else if (m_sourceIsModel) {
        BuildModelScene();
        m_sceneShown = true;
    }

    ShowStatus("Displaying...");
    if (m_scene)
        m_scene->SetObserver(this);
    m_downloadManager->SetScene(m_scene.get());
    m_view->SetScene(m_scene.get());
    bool shown = m_view->ShowScene();
    m_view->SetCursor(0);
    ShowStatus("");
    return shown;
}

std::int32_t CPlayer::ClampDelay(float milliseconds)
{
    if (!(milliseconds > 0.0f)) // also NaN
        return 0;
    if (milliseconds >= 2147483647.0f)
        return 2147483647;
    return std::int32_t(milliseconds);
}

void CPlayer::CancelPageTimers(const CTimerEvent& timer)
{
    if (timer.GetAtTimerId() != 0)
        ClearTimeout(timer.GetAtTimerId());
    if (timer.GetIntervalTimerId() != 0)
        ClearInterval(timer.GetIntervalTimerId());
}

void CPlayer::CancelPageTimers(const CScene& scene)
{
    for (int i = 0; i < scene.GetTimerEventCount(); ++i) {
        if (const CTimerEvent* timer = scene.GetTimerEvent(i))
            CancelPageTimers(*timer);
    }
}

void CPlayer::BuildModelScene()
{
    if (m_scene) {
        // As a reload does: the page timers of an XML scene shown before must not fire into
        // the model's scene.
        CancelPageTimers(*m_scene);
        m_scene->Clear();
        m_scene->Initialize();
    } else {
        m_scene = std::make_unique<CScene>();
    }
    m_scene->SetObserver(this);
    m_sceneShown = true;

    auto geom = std::make_unique<CGeomURL>("myGeom");
    // Named as messages name the source: the file itself may be a private copy.
    geom->SetUrl(GetSourceForMessages().c_str());
    // The previous model goes only after the scene that drew it was cleared, and gives its work
    // back to the scene's budget before the new one is charged to it.
    m_defaultModel.reset();
    m_defaultModel = std::make_shared<CQEMReader>(m_modelFilePath.c_str(), MODEL_TEXTURE_RESOLUTION,
                                                  m_scene->GetLimits().GetWorkBudget());
    // The message names the source, which is this file.
    if (m_defaultModel->WasRefusedForAccount())
        m_scene->GetLimits().NoteRefusal(m_defaultModel->GetError());
    geom->SetGroup(-1);
    geom->SetModel(m_defaultModel);

    auto solid = std::make_unique<CSolid>("mySolid", m_scene.get());
    geom->SetOwner(solid.get());
    solid->SetGeometry(std::move(geom));
    solid->SetFixed(true);
    solid->SetVolume(std::make_unique<CVolBox>("myVolbox"));
    m_scene->AddSolid(std::move(solid));

    Point t, e, up;
    m_defaultModel->GetViewTarget(t);
    m_defaultModel->GetViewPosition(e);
    m_defaultModel->GetViewUp(up);
    float dx = t.x - e.x, dy = t.y - e.y, dz = t.z - e.z;
    float d = std::sqrt(dx * dx + dy * dy + dz * dz);
    auto limit = std::make_unique<CLimit>();
    limit->SetMin(Point(t.x - d, t.y - d, t.z - d));
    limit->SetMax(Point(t.x + d, t.y + d, t.z + d));
    m_scene->AddSetting(std::move(limit));

    auto camera = std::make_unique<CSolidCamera>("myCamera", m_scene.get());
    camera->SetPosition(e);
    camera->SetTargetPoint(t);
    camera->SetOrientation(up);
    camera->SetVolume(std::make_unique<CVolBox>("myVolcamera"));
    camera->SetFixed(true);
    m_scene->AddSolid(std::move(camera));
}

void CPlayer::OnSolidRemoved(CSolid* solid)
{
    // Its timer events go with it: their handlers must not be called for a solid that is gone.
    for (int i = 0; i < solid->GetEventCount(); ++i) {
        if (const CEvent* event = solid->GetEvent(i); event && event->GetEventType() == EVENT_TIMER)
            CancelPageTimers(static_cast<const CTimerEvent&>(*event));
    }
    m_downloadManager->ForgetSolid(solid);
}

void CPlayer::OnSceneCleared(CScene*)
{
    if (m_view)
        m_view->ForgetAllSolids();
    m_downloadManager->ForgetAllWaiters();
}
