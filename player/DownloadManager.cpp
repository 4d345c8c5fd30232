#include "player/DownloadManager.h"

CDownloadManager::CDownloadManager(CPlayer* player) : m_player(player) {}

CDownloadManager::~CDownloadManager() = default;
