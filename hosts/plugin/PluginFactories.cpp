/*
 * Binds the plug-in's scene document to Xerces: each call answers a new CXercesSceneDocument.
 */
#include "hosts/plugin/PluginFactories.h"

#include "player/SceneDocument.h"
#include "player/XercesSceneDocument.h"

std::unique_ptr<CSceneDocument> plugin_create_scene_document()
{
    return std::make_unique<CXercesSceneDocument>();
}
