// Readers of the events, the scene settings, the particle systems and the deformers. The timer
// event reader differs between bindings and lives with each binding.

#include "core/CollideEvent.h"
#include "core/ElementKind.h"
#include "core/EventType.h"
#include "core/Fog.h"
#include "core/Limit.h"
#include "core/ProximityEvent.h"
#include "core/UserEvent.h"
#include "player/XmlSceneDocument.h"

CEvent* CXmlSceneDocument::ReadEventAttributes(XmlNode node, const std::string& parentId)
{
    if (!node)
        return nullptr;
    std::string id = ReadCurrentId(node);
    CEvent* event = CreateEvent(node, id, parentId);
    if (!event)
        return nullptr;
    std::string text;
    if (ReadStringAttribute(node, "handler", text))
        event->SetHandler(text.c_str());
    if (ReadStringAttribute(node, "attr", text))
        event->SetAttr(text.c_str());
    if (ReadStringAttribute(node, "attrValue", text))
        event->SetAttrValue(text.c_str());
    return event;
}

bool CXmlSceneDocument::ReadCollideEvent(XmlNode node, const std::string& parentId)
{
    CEvent* event = ReadEventAttributes(node, parentId);
    if (!event || event->GetEventType() != EVENT_COLLIDE)
        return false;
    auto* collide = static_cast<CCollideEvent*>(event);
    std::string text;
    if (ReadStringAttribute(node, "target", text))
        collide->SetTargets(text.c_str());
    return true;
}

bool CXmlSceneDocument::ReadProximityEvent(XmlNode node, const std::string& parentId)
{
    CEvent* event = ReadEventAttributes(node, parentId);
    if (!event || event->GetEventType() != EVENT_PROXIMITY)
        return false;
    auto* proximity = static_cast<CProximityEvent*>(event);
    Point point;
    const bool hasPoint = ReadPointAttribute(node, "point", point);
    if (hasPoint)
        proximity->SetPoint(point);
    std::string text;
    // Neither a point nor targets: the event watches every solid.
    if (ReadStringAttribute(node, "target", text))
        proximity->SetTargets(text.c_str());
    else if (!hasPoint)
        proximity->SetTargets("all");
    float radius = 0.0f;
    if (ReadFloatAttribute(node, "radius", radius))
        proximity->SetRadius(radius);
    if (ReadStringAttribute(node, "when", text))
        proximity->SetWhen(text.c_str());
    return true;
}

bool CXmlSceneDocument::ReadUserEvent(XmlNode node, const std::string& parentId)
{
    CEvent* event = ReadEventAttributes(node, parentId);
    if (!event || !event->IsUserEvent())
        return false;
    auto* user = static_cast<CUserEvent*>(event);
    std::string text;
    if (ReadStringAttribute(node, "eventType", text))
        user->SetEventType(text.c_str());
    if (ReadStringAttribute(node, "key", text))
        user->SetKey(text.c_str());
    return true;
}

// --- settings

bool CXmlSceneDocument::ReadFog(XmlNode node)
{
    if (!node)
        return false;
    std::string id = ReadCurrentId(node);
    CSceneSetting* setting = CreateSetting(node, id);
    if (!setting || setting->GetKind() != KIND_FOG)
        return false;
    auto* fog = static_cast<CFog*>(setting);
    Color color;
    if (ReadColorAttribute(node, "color", color))
        fog->SetColor(color);
    float visibility = 0.0f;
    if (ReadFloatAttribute(node, "visibility", visibility))
        fog->SetVisibility(visibility);
    return true;
}

bool CXmlSceneDocument::ReadLimit(XmlNode node)
{
    if (!node)
        return false;
    std::string id = ReadCurrentId(node);
    CSceneSetting* setting = CreateSetting(node, id);
    if (!setting || setting->GetKind() != KIND_LIMIT)
        return false;
    auto* limit = static_cast<CLimit*>(setting);
    std::string text;
    if (ReadStringAttribute(node, "effect", text))
        limit->SetEffect(text.c_str());
    Point corner;
    if (ReadPointAttribute(node, "min", corner))
        limit->SetMin(corner);
    if (ReadPointAttribute(node, "max", corner))
        limit->SetMax(corner);
    if (ReadStringAttribute(node, "style", text))
        limit->SetStyle(text.c_str());
    // Filed once its box is known, since filing builds the walls; an existing limit stays filed.
    FileSetting(limit);
    return true;
}

// --- particle systems and deformers

bool CXmlSceneDocument::ReadParticleSystem(XmlNode node, const std::string& parentId)
{
    (void)node;
    (void)parentId;
    return false;
}

bool CXmlSceneDocument::ReadDeformerSinus(XmlNode node, const std::string& parentId)
{
    (void)node;
    (void)parentId;
    return false;
}
