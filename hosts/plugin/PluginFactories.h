#pragma once

#include <memory>

class CSceneDocument;

// The plug-in's scene-document binding (Xerces).
std::unique_ptr<CSceneDocument> plugin_create_scene_document();
