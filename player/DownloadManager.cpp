#include "player/DownloadManager.h"

#include <algorithm>

#include "core/EnvMap.h"
#include "core/Geom.h"
#include "core/GeomURL.h"
#include "core/ParticleSystem.h"
#include "core/Scene.h"
#include "core/Solid.h"
#include "core/VolGeom.h"
#include "player/Player.h"

namespace {

// Whether a download reported as `reported` delivers the file requested as `requested`: the same
// URL, or one that ends with the request as whole path segments (so "a.vtz" is never served by
// "ba.vtz"). Leading "./" segments of a relative request name nothing.
bool url_serves(const std::string& reported, std::string requested)
{
    while (requested.compare(0, 2, "./") == 0)
        requested.erase(0, 2);
    if (requested.empty())
        return false;
    if (reported == requested)
        return true;
    if (reported.size() <= requested.size())
        return false;
    if (reported.compare(reported.size() - requested.size(), requested.size(), requested) != 0)
        return false;
    return requested.front() == '/' || reported[reported.size() - requested.size() - 1] == '/';
}

} // namespace

CDownloadManager::CDownloadManager(CPlayer* player) : m_player(player) {}

CDownloadManager::~CDownloadManager() = default;

bool CDownloadManager::AddRequest(const std::string& url, CSceneElement* element)
{
    for (DownloadRecord& r : m_records) {
        if (r.url != url)
            continue;
        // A download that ended without a file is not started again; its later waiters get the
        // failure at once, so their solids still load.
        if (r.localFile.empty() && !r.failed)
            r.waiters.push_back(element);
        else
            DeliverFile(url, r.localFile, element);
        return false;
    }
    m_records.push_back({std::string(), url, {element}});
    return true;
}

void CDownloadManager::OnDownloadDone(const std::string& url, const std::string& localFile)
{
    // Delivery may add requests (a model that names further files): index, not iterators.
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        if (!url_serves(url, m_records[i].url))
            continue;
        m_records[i].localFile = localFile;
        m_records[i].failed = localFile.empty();
        std::vector<CSceneElement*> waiters = std::move(m_records[i].waiters);
        m_records[i].waiters.clear();
        // The caches are keyed by the URL as requested, whichever path delivers it.
        const std::string requested = m_records[i].url;
        for (CSceneElement* waiter : waiters)
            DeliverFile(requested, localFile, waiter);
    }
}

CSolid* CDownloadManager::OwnerSolidOf(CSceneElement* element)
{
    if (!element)
        return nullptr;
    switch (element->GetKind()) {
    case KIND_GEOM_URL:
        if (auto* g = dynamic_cast<CGeomURL*>(element))
            return dynamic_cast<CSolid*>(g->GetOwner());
        break;
    case KIND_VOL_GEOM:
        if (auto* v = dynamic_cast<CVolGeom*>(element))
            return v->GetOwner();
        break;
    case KIND_ENV_MAP:
        if (auto* m = dynamic_cast<CEnvMap*>(element))
            return m->GetOwnerGeometry() ? dynamic_cast<CSolid*>(m->GetOwnerGeometry()->GetOwner()) : nullptr;
        break;
    case KIND_PARTICLE_SYSTEM:
        if (auto* p = dynamic_cast<CParticleSystem*>(element))
            return p->GetOwner();
        break;
    default:
        break;
    }
    return nullptr;
}

void CDownloadManager::DeliverFile(const std::string& url, const std::string& localFile, CSceneElement* element)
{
    if (!element)
        return;
    const std::string error = "Error while downloading file: " + url;
    CSolid* solid = OwnerSolidOf(element);
    switch (element->GetKind()) {
    case KIND_GEOM_URL:
        if (auto* g = dynamic_cast<CGeomURL*>(element)) {
            if (CQEMReader* model = m_modelCache.Acquire(url, localFile))
                g->SetModel(model);
            else if (m_player)
                m_player->ReportError(error);
        }
        break;
    case KIND_VOL_GEOM:
        if (auto* v = dynamic_cast<CVolGeom*>(element)) {
            if (CQEMReader* model = m_modelCache.Acquire(url, localFile))
                v->SetModel(model);
            else if (m_player)
                m_player->ReportError(error);
        }
        break;
    case KIND_ENV_MAP:
        if (auto* m = dynamic_cast<CEnvMap*>(element)) {
            if (CCachedImage* image = m_imageCache.Acquire(url, localFile))
                m->SetImage(image);
            else if (m_player)
                m_player->ReportError(error);
        }
        break;
    case KIND_PARTICLE_SYSTEM:
        if (auto* p = dynamic_cast<CParticleSystem*>(element)) {
            if (CCachedImage* image = m_imageCache.Acquire(url, localFile))
                p->SetTextureImage(image);
            else if (m_player)
                m_player->ReportError(error);
        }
        break;
    default:
        return;
    }
    ReleasePendingLoad(solid);
}

void CDownloadManager::ReleasePendingLoad(CSolid* solid)
{
    if (!solid)
        return;
    solid->RemovePendingLoad();
    if (!solid->IsLoaded() || !m_scene || !m_scene->ContainsSolid(solid))
        return;
    solid->BuildVolumeShape();
    solid->CreateBody();
    solid->DeleteDrawable();
    // A solid still inside its first reading was never counted by the scene; its element's end
    // makes its body.
    if (solid->IsSceneWaiting()) {
        solid->SetSceneWaiting(false);
        m_scene->RemovePendingLoad();
    }
}

void CDownloadManager::ForgetSolid(const CSolid* solid)
{
    for (DownloadRecord& r : m_records) {
        r.waiters.erase(std::remove_if(r.waiters.begin(), r.waiters.end(),
                                       [solid](CSceneElement* e) { return OwnerSolidOf(e) == solid; }),
                        r.waiters.end());
    }
}

void CDownloadManager::ForgetElement(CSceneElement* element)
{
    if (!element)
        return;
    // Each dropped wait held one pending load of the element's solid: released as a delivery
    // would, so that the solid and the scene do not wait for ever.
    CSolid* solid = OwnerSolidOf(element);
    int dropped = 0;
    for (DownloadRecord& r : m_records) {
        const auto kept = std::remove(r.waiters.begin(), r.waiters.end(), element);
        dropped += int(r.waiters.end() - kept);
        r.waiters.erase(kept, r.waiters.end());
    }
    for (int i = 0; i < dropped; ++i)
        ReleasePendingLoad(solid);
}

void CDownloadManager::ForgetAllWaiters()
{
    for (DownloadRecord& r : m_records)
        r.waiters.clear();
}
