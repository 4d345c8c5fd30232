#include "hosts/plugin/PluginFactories.h"

#include "player/DownloadManager.h"
#include "player/SceneDocument.h"
#include "player/XercesSceneDocument.h"

std::unique_ptr<CSceneDocument> plugin_create_scene_document()
{
    return std::make_unique<CXercesSceneDocument>();
}

bool plugin_add_download_request(CDownloadManager&, const std::string&, CSceneElement*)
{
    return true;
}

void plugin_download_done(CDownloadManager&, const std::string&, const std::string&) {}
