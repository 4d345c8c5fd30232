#include "player/Player.h"

#include <cmath>

#include "core/GeomURL.h"
#include "core/Limit.h"
#include "core/Scene.h"
#include "core/Solid.h"
#include "core/SolidCamera.h"
#include "core/VolBox.h"
#include "geometry/QEMReader.h"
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
            m_sceneDocument->Load();
            AdoptDocumentScene();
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

void CPlayer::AdoptDocumentScene()
{
    // The document builds its scene once and reuses that object on every load; the player owns it.
    CScene* built = m_sceneDocument->GetScene();
    if (built != m_scene.get()) {
        m_scene.release();
        m_scene.reset(built);
    }
}

void CPlayer::BuildModelScene()
{
    if (m_scene) {
        m_scene->Clear();
        m_scene->Initialize();
    } else {
        m_scene = std::make_unique<CScene>();
    }
    m_scene->SetObserver(this);
    m_sceneShown = true;

    auto geom = std::make_unique<CGeomURL>("myGeom");
    geom->SetUrl(m_modelFilePath.c_str());
    // The previous model goes only after the scene that drew it was cleared.
    m_defaultModel = std::make_unique<CQEMReader>(m_modelFilePath.c_str(), MODEL_TEXTURE_RESOLUTION);
    geom->SetGroup(-1);
    geom->SetModel(m_defaultModel.get());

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
    if (m_view)
        m_view->ForgetSolid(solid);
    m_downloadManager->ForgetSolid(solid);
}

void CPlayer::OnSceneCleared(CScene*)
{
    if (m_view)
        m_view->ForgetAllSolids();
    m_downloadManager->ForgetAllWaiters();
}
