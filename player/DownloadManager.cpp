#include "player/DownloadManager.h"

#include <algorithm>

#include "core/geoms/EnvMap.h"
#include "core/geoms/Geom.h"
#include "core/geoms/GeomURL.h"
#include "core/particles/ParticleSystem.h"
#include "core/Scene.h"
#include "core/solids/Solid.h"
#include "core/volumes/VolGeom.h"
#include "player/Player.h"

namespace {

// A ".." that would climb above a relative path's start stays (it names nothing the page folder
// serves); above an absolute path's root it is dropped.
CanonicalUrl canonical_url(const std::string& url)
{
    CanonicalUrl out;
    std::string rest = url.substr(0, url.find('#'));
    const std::size_t q = rest.find('?');
    if (q != std::string::npos) {
        out.query = rest.substr(q + 1);
        out.hasQuery = true;
        rest.erase(q);
    }
    // The scheme and authority ("file://", "http://host") are kept as they stand.
    std::size_t pathStart = 0;
    const std::size_t scheme = rest.find("://");
    if (scheme != std::string::npos && rest.find('/') > scheme) {
        const std::size_t slash = rest.find('/', scheme + 3);
        pathStart = slash == std::string::npos ? rest.size() : slash;
    }
    const bool absolute = pathStart < rest.size() && rest[pathStart] == '/';
    std::vector<std::string> segments;
    std::size_t at = absolute ? pathStart + 1 : pathStart;
    while (at <= rest.size()) {
        std::size_t end = rest.find('/', at);
        if (end == std::string::npos)
            end = rest.size();
        std::string segment = rest.substr(at, end - at);
        if (segment == "..") {
            if (!segments.empty() && segments.back() != "..")
                segments.pop_back();
            else if (!absolute)
                segments.push_back(segment);
        } else if (segment != "." && !(segment.empty() && end < rest.size())) {
            segments.push_back(segment);
        }
        at = end + 1;
    }
    out.path = rest.substr(0, pathStart) + (absolute ? "/" : "");
    for (std::size_t i = 0; i < segments.size(); ++i)
        out.path += (i ? "/" : "") + segments[i];
    return out;
}

// Whether a download reported as `reported` delivers the file requested as `requested`: the same
// canonical URL, or one whose path ends with the request's path as whole path segments (so
// "a.vtz" is never served by "ba.vtz"). A reported query must be the request's; a reported URL
// without one (a browser that names the file it stored) serves any query.
bool url_serves(const CanonicalUrl& reported, const CanonicalUrl& requested)
{
    if (reported.hasQuery && (!requested.hasQuery || reported.query != requested.query))
        return false;
    const std::string& r = reported.path;
    const std::string& q = requested.path;
    if (q.empty())
        return false;
    if (r == q)
        return true;
    if (r.size() <= q.size() || r.compare(r.size() - q.size(), q.size(), q) != 0)
        return false;
    return q.front() == '/' || r[r.size() - q.size() - 1] == '/';
}

} // namespace

CDownloadManager::CDownloadManager(CPlayer* player) : m_player(player) {}

CDownloadManager::~CDownloadManager() = default;

bool CDownloadManager::AddRequest(const std::string& url, CSceneElement* element)
{
    for (DownloadRecord& r : m_records) {
        if (r.url != url)
            continue;
        if (r.released && !CachesHold(url, element)) {
            // The file went and so did what it gave: fetched again, for this element.
            r = {std::string(), url, {element}, false, false, std::move(r.canonical)};
            NoteWaiter(std::size_t(&r - m_records.data()), element);
            return true;
        }
        // A download that ended without a file is not started again; its later waiters get the
        // failure at once, so their solids still load.
        if (r.localFile.empty() && !r.failed) {
            r.waiters.push_back(element);
            NoteWaiter(std::size_t(&r - m_records.data()), element);
        } else {
            DeliverFile(url, r.localFile, element);
        }
        return false;
    }
    m_records.push_back({std::string(), url, {element}, false, false, canonical_url(url)});
    NoteWaiter(m_records.size() - 1, element);
    return true;
}

void CDownloadManager::NoteWaiter(std::size_t i, CSceneElement* element)
{
    const CSolid* solid = OwnerSolidOf(element);
    std::vector<std::size_t>& records = solid ? m_recordsOfSolid[solid] : m_recordsOfNoSolid;
    if (std::find(records.begin(), records.end(), i) == records.end())
        records.push_back(i);
}

int CDownloadManager::OnDownloadDone(const std::string& url, const std::string& localFile)
{
    const CanonicalUrl reported = canonical_url(url);
    // A host that reports the url it requested names exactly one file: when a record has that
    // canonical url, a shorter record that it merely ends with is not the same file.
    bool exact = false;
    for (const DownloadRecord& r : m_records)
        if (r.canonical.path == reported.path && url_serves(reported, r.canonical))
            exact = true;
    int served = 0;
    // Delivery may add requests (a model that names further files): index, not iterators.
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        const CanonicalUrl& requested = m_records[i].canonical;
        if (!url_serves(reported, requested) || (exact && requested.path != reported.path))
            continue;
        m_records[i].localFile = localFile;
        m_records[i].failed = localFile.empty();
        // The caches are keyed by the URL as requested, whichever path delivers it.
        const std::string requestedUrl = m_records[i].url;
        // One waiter at a time, each taken off the record just before its delivery: a delivery
        // runs page scripts, which may remove elements still waiting here (ForgetElement finds
        // them in the record) or request more files (the records may move).
        while (!m_records[i].waiters.empty()) {
            CSceneElement* waiter = m_records[i].waiters.front();
            m_records[i].waiters.erase(m_records[i].waiters.begin());
            DeliverFile(requestedUrl, localFile, waiter);
            ++served;
        }
    }
    return served;
}

void CDownloadManager::ReleaseFile(const std::string& url)
{
    for (DownloadRecord& r : m_records)
        if (r.url == url && r.waiters.empty() && !r.localFile.empty())
            r.released = true;
}

bool CDownloadManager::CachesHold(const std::string& url, const CSceneElement* element) const
{
    switch (element ? element->GetKind() : KIND_ELEMENT) {
    case KIND_GEOM_URL:
    case KIND_VOL_GEOM: return m_modelCache.Holds(url);
    case KIND_ENV_MAP:
    case KIND_PARTICLE_SYSTEM: return m_imageCache.Holds(url);
    default: return false;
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
    CSolid* solid = OwnerSolidOf(element);
    bool served = true;
    switch (element->GetKind()) {
    case KIND_GEOM_URL:
        if (auto* g = dynamic_cast<CGeomURL*>(element)) {
            if (std::shared_ptr<CQEMReader> model = AcquireModel(url, localFile))
                g->SetModel(std::move(model));
            else
                served = false;
        }
        break;
    case KIND_VOL_GEOM:
        if (auto* v = dynamic_cast<CVolGeom*>(element)) {
            if (std::shared_ptr<CQEMReader> model = AcquireModel(url, localFile))
                v->SetModel(std::move(model));
            else
                served = false;
        }
        break;
    case KIND_ENV_MAP:
        if (auto* m = dynamic_cast<CEnvMap*>(element)) {
            if (CImageRef image = m_imageCache.Acquire(url, localFile))
                m->SetImage(std::move(image));
            else
                served = false;
        }
        break;
    case KIND_PARTICLE_SYSTEM:
        if (auto* p = dynamic_cast<CParticleSystem*>(element)) {
            if (CImageRef image = m_imageCache.Acquire(url, localFile))
                p->SetTextureImage(std::move(image));
            else
                served = false;
        }
        break;
    default:
        return;
    }
    ReleasePendingLoad(solid);
    // The alert comes last: it runs page code, which may remove the element or its solid.
    if (!served && m_player)
        m_player->ReportError("Error while downloading file: " + url);
}

std::shared_ptr<CQEMReader> CDownloadManager::AcquireModel(const std::string& url, const std::string& localFile)
{
    // Every file the scene reads is charged to its work budget, under whatever URL; a model the
    // budget cannot afford is left empty, and the scene says why, naming the file.
    std::shared_ptr<CQEMReader> model =
        m_modelCache.Acquire(url, localFile, m_scene ? m_scene->GetLimits().GetWorkBudget() : nullptr);
    if (model && model->WasRefusedForAccount() && m_scene)
        m_scene->GetLimits().NoteRefusal(url + ": " + model->GetError());
    return model;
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
    if (!solid)
        return;
    auto drop = [this, solid](const std::vector<std::size_t>& records) {
        for (std::size_t i : records) {
            std::vector<CSceneElement*>& waiters = m_records[i].waiters;
            waiters.erase(std::remove_if(waiters.begin(), waiters.end(),
                                         [solid](CSceneElement* e) { return OwnerSolidOf(e) == solid; }),
                          waiters.end());
        }
    };
    if (auto it = m_recordsOfSolid.find(solid); it != m_recordsOfSolid.end()) {
        drop(it->second);
        m_recordsOfSolid.erase(it);
    }
    drop(m_recordsOfNoSolid);
    // Records no element waits for any more need not be looked at again.
    std::erase_if(m_recordsOfNoSolid, [this](std::size_t i) { return m_records[i].waiters.empty(); });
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
    m_recordsOfSolid.clear();
    m_recordsOfNoSolid.clear();
}
