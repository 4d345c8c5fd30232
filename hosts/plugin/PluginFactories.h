#pragma once

#include <memory>
#include <string>

class CDownloadManager;
class CSceneDocument;
class CSceneElement;
class CView;

// The plug-in's scene-document binding (Xerces).
std::unique_ptr<CSceneDocument> plugin_create_scene_document();

// The download manager's request and completion, as the plug-in player calls them.
bool plugin_add_download_request(CDownloadManager& manager, const std::string& url, CSceneElement* element);
void plugin_download_done(CDownloadManager& manager, const std::string& url, const std::string& localFile);
