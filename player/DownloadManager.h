#pragma once

class CPlayer;
class CScene;

// The player's pending file requests, each with the scene elements that wait for the file.
class CDownloadManager {
public:
    explicit CDownloadManager(CPlayer* player);
    CDownloadManager(const CDownloadManager&) = delete;
    CDownloadManager& operator=(const CDownloadManager&) = delete;
    ~CDownloadManager();

    // The displayed scene, whose solids are refreshed when their files arrive.
    void SetScene(CScene* scene) { m_scene = scene; }
    CScene* GetScene() const { return m_scene; }

private:
    CPlayer* m_player; // not owned
    CScene* m_scene = nullptr;
};
