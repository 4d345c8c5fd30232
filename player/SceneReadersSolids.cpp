// Readers of the scene element, of the lights and of the attributes that every binding's solid and
// camera readers share. The solid and camera readers themselves differ between bindings and live
// with each binding.

#include "core/ElementKind.h"
#include "core/geoms/Geom.h"
#include "core/Scene.h"
#include "core/solids/SolidCamera.h"
#include "core/solids/SolidDirLight.h"
#include "core/solids/SolidLight.h"
#include "core/solids/SolidPointLight.h"
#include "core/solids/SolidSpotLight.h"
#include "player/XmlSceneDocument.h"

bool CXmlSceneDocument::ReadScene(XmlNode node)
{
    if (!node || !m_scene)
        return false;
    std::string id;
    // The scene announces its id only when one is written and accepted.
    if (ReadStringAttribute(node, "id", id)) {
        m_scene->SetName(id.c_str());
        m_currentNodeId = id;
    }
    float ambient = 0.0f;
    if (ReadFloatAttribute(node, "ambientLight", ambient))
        m_scene->SetAmbientLight(ambient);
    std::string onLoad;
    if (ReadStringAttribute(node, "onLoad", onLoad))
        m_scene->SetOnLoad(onLoad.c_str());
    return true;
}

bool CXmlSceneDocument::ReadLightAttributes(XmlNode node, CSolidLight* light)
{
    if (!node || !light)
        return false;
    Color color;
    if (ReadColorAttribute(node, "color", color))
        light->SetColor(color);
    bool on = false;
    // A light stores 0 for lit: "1" lights it, any other integer switches it off.
    if (ReadBoolAttribute(node, "state", on))
        light->SetState(on ? 0 : 1);
    return true;
}

bool CXmlSceneDocument::ReadSolidDirLight(XmlNode node, CSolidDirLight* light)
{
    if (!node)
        return false;
    std::string id = ReadCurrentId(node);
    if (!light) {
        CSolid* solid = GetOrCreateSolid(node, id);
        if (!solid || solid->GetKind() != KIND_SOLID_DIR_LIGHT)
            return false;
        light = static_cast<CSolidDirLight*>(solid);
    }
    Point direction;
    if (ReadPointAttribute(node, "direction", direction))
        light->SetDirection(direction);
    ReadLightAttributes(node, light);
    return ReadSolid(node, light);
}

bool CXmlSceneDocument::ReadSolidPointLight(XmlNode node, CSolidLight* light)
{
    if (!node)
        return false;
    std::string id = ReadCurrentId(node);
    if (!light) {
        CSolid* solid = GetOrCreateSolid(node, id);
        if (!solid || solid->GetKind() != KIND_SOLID_POINT_LIGHT)
            return false;
        light = static_cast<CSolidLight*>(solid);
    }
    ReadLightAttributes(node, light);
    return ReadSolid(node, light);
}

bool CXmlSceneDocument::ReadSolidSpotLight(XmlNode node)
{
    if (!node)
        return false;
    std::string id = ReadCurrentId(node);
    CSolid* solid = GetOrCreateSolid(node, id);
    if (!solid || solid->GetKind() != KIND_SOLID_SPOT_LIGHT)
        return false;
    auto* light = static_cast<CSolidSpotLight*>(solid);
    float v = 0.0f;
    if (ReadFloatAttribute(node, "dropOffRate", v))
        light->SetDropOffRate(v);
    if (ReadFloatAttribute(node, "cutOffAngle", v))
        light->SetCutOffAngle(v);
    return ReadSolidDirLight(node, light);
}

void CXmlSceneDocument::ReadSolidAttributes(XmlNode node, CSolid* solid)
{
    if (!node || !solid)
        return;
    solid->SetChanged(true);
    float v = 0.0f;
    if (ReadFloatAttribute(node, "mass", v))
        solid->SetMass(v);
    bool fixed = false;
    if (ReadBoolAttribute(node, "fixed", fixed))
        solid->SetFixed(fixed);
    if (ReadFloatAttribute(node, "stiffness", v))
        solid->SetStiffness(v);
    if (ReadFloatAttribute(node, "roughness", v))
        solid->SetRoughness(v);
    Point p;
    if (ReadPointAttribute(node, "position", p)) {
        solid->SetPosition(p);
        solid->SetHasPosition(true);
    }
    if (ReadPointAttribute(node, "rotation", p))
        solid->SetRotation(p);
    if (ReadPointAttribute(node, "velocity", p))
        solid->SetVelocity(p);
    if (ReadPointAttribute(node, "angularVelocity", p))
        solid->SetAngularVelocity(p);
    float inertia[9];
    ReadMatrixAttribute(node, "inertiaMatrix", inertia); // accepted and not used
    m_currentSolid = solid;
}

CSolid* CXmlSceneDocument::SolidToRead(XmlNode node, CSolid* solid)
{
    std::string id = ReadCurrentId(node);
    if (solid)
        return solid;
    solid = GetOrCreateSolid(node, id);
    // An id held by a camera or a light is not a plain solid's.
    return solid && solid->GetKind() == KIND_SOLID ? solid : nullptr;
}

CSolidCamera* CXmlSceneDocument::ReadCameraAttributes(XmlNode node)
{
    if (!node)
        return nullptr;
    std::string id = ReadCurrentId(node);
    CSolid* solid = GetOrCreateSolid(node, id);
    if (!solid || solid->GetKind() != KIND_SOLID_CAMERA)
        return nullptr;
    auto* camera = static_cast<CSolidCamera*>(solid);
    Point p;
    if (ReadPointAttribute(node, "orientation", p))
        camera->SetOrientation(p);
    if (ReadPointAttribute(node, "targetPoint", p))
        camera->SetTargetPoint(p);
    if (ReadPointAttribute(node, "direction", p))
        camera->SetDirection(p);
    float headLight = 0.0f;
    if (ReadFloatAttribute(node, "headLight", headLight))
        camera->SetHeadLight(headLight);
    return camera;
}

bool CXmlSceneDocument::FinishCamera(XmlNode node, CSolidCamera* camera)
{
    // The camera draws from its new attributes: its drawable and its geometry's render nodes are
    // made again.
    camera->DeleteDrawable();
    if (CGeom* geometry = camera->GetGeometry())
        geometry->InvalidateRenderNodes();
    return ReadSolid(node, camera);
}
