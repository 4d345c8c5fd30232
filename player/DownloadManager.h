#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "geometry/images/ImageCache.h"
#include "geometry/model/ModelCache.h"

class CPlayer;
class CScene;
class CSceneElement;
class CSolid;

// One requested URL: the local file once it has arrived, and the elements waiting for it.
// A URL as the manager compares it: the fragment dropped, the query apart, and the path with its
// "." and ".." segments resolved, so that "sub/../a.vtz", "./a.vtz" and "a.vtz?v=1" all name the
// file a.vtz.
struct CanonicalUrl {
    std::string path;
    std::string query;
    bool hasQuery = false;
};

struct DownloadRecord {
    std::string localFile; // empty while the download is under way
    std::string url;       // exactly as requested
    std::vector<CSceneElement*> waiters;
    bool failed = false;   // the download ended without a file
    bool released = false; // the host deleted the file after delivering it
    CanonicalUrl canonical; // of url, made once with the request
};

// The player's pending file requests. When a file has arrived, the decoded model or image goes to
// each waiting element through the two caches, and the element's solid builds its body once
// nothing else is pending for it.
class CDownloadManager {
public:
    explicit CDownloadManager(CPlayer* player);
    CDownloadManager(const CDownloadManager&) = delete;
    CDownloadManager& operator=(const CDownloadManager&) = delete;
    ~CDownloadManager();

    // The displayed scene, whose solids are refreshed when their files arrive.
    void SetScene(CScene* scene) { m_scene = scene; }
    CScene* GetScene() const { return m_scene; }

    // True when the url was not requested before: the caller starts the download.
    bool AddRequest(const std::string& url, CSceneElement* element);
    // A download ended. Both urls are compared in a canonical form (no fragment, dot segments
    // resolved, the query only when the report carries one): the record of that url is served,
    // or, when none has it, every record whose url ends the reported one as whole path segments.
    // Answers how many waiting elements it was delivered to.
    int OnDownloadDone(const std::string& url, const std::string& localFile);
    // The host deleted the file of url once its waiters were served (the caches hold what it
    // gave). A later request of the url is still served from the caches while they hold the
    // model or image; once they let it go, the request fetches the file again instead of being
    // handed the gone one.
    void ReleaseFile(const std::string& url);
    // Gives the file to one waiting element.
    void DeliverFile(const std::string& url, const std::string& localFile, CSceneElement* element);

    // A solid is being deleted: its elements wait no more. Looks only at the records its
    // elements asked for, so it costs the same in a scene of any size.
    void ForgetSolid(const CSolid* solid);
    // An element is being deleted or replaced on its own (a script removed its node, a later
    // element of its solid took its place): its waits end, and each releases the pending load
    // it held on the element's solid. Call while the element still knows its owner.
    void ForgetElement(CSceneElement* element);
    // The scene is being cleared: no element waits any more (arrived files stay known).
    void ForgetAllWaiters();

    const std::vector<DownloadRecord>& GetRecords() const { return m_records; }
    CImageCache& GetImageCache() { return m_imageCache; }
    CModelCache& GetModelCache() { return m_modelCache; }

    // The solid that must be refreshed when the element's file arrives; null when none.
    static CSolid* OwnerSolidOf(CSceneElement* element);

private:
    // The model of url from the model cache, read for the scene (charged to its work budget).
    std::shared_ptr<CQEMReader> AcquireModel(const std::string& url, const std::string& localFile);
    // Whether the caches still hold what url's file gave to an element of this kind.
    bool CachesHold(const std::string& url, const CSceneElement* element) const;
    // One file less for the solid; the last one builds its body and ends the scene's wait for it.
    void ReleasePendingLoad(CSolid* solid);
    // Notes that the element waits in record i, under its solid (or among those without one).
    void NoteWaiter(std::size_t i, CSceneElement* element);

    CPlayer* m_player; // not owned
    CScene* m_scene = nullptr;
    CImageCache m_imageCache;
    std::vector<DownloadRecord> m_records;
    CModelCache m_modelCache;
    // The records each solid's elements asked for (records are never removed, so the indices
    // hold), and those asked for by elements of no solid; an entry may outlive its waits.
    std::unordered_map<const CSolid*, std::vector<std::size_t>> m_recordsOfSolid;
    std::vector<std::size_t> m_recordsOfNoSolid;
};
