// Readers of the events, the scene settings, the particle systems and the deformers. The timer
// event reader differs between bindings and lives with each binding.

#include <memory>

#include "core/events/CollideEvent.h"
#include "core/particles/DeformerSinus.h"
#include "core/ElementKind.h"
#include "core/events/EventType.h"
#include "core/settings/Fog.h"
#include "core/settings/Limit.h"
#include "core/particles/ParticleSystem.h"
#include "core/events/ProximityEvent.h"
#include "core/solids/Solid.h"
#include "core/events/UserEvent.h"
#include "player/XmlSceneDocument.h"

// Every event reader starts here. The common handler, attr and attrValue are applied, and the
// event comes back for the caller to check its type. Null comes back for a null node or when the
// factory fails.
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
    // Events are checked by their event type rather than by the kind tag. The static_cast that
    // follows relies on this test.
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
    // The point's presence is kept, because the target default below depends on it. For example, a
    // point with no "target" leaves the targets unset, while neither attribute sets them to "all".
    const bool hasPoint = ReadPointAttribute(node, "point", point);
    if (hasPoint)
        proximity->SetPoint(point);
    std::string text;
    // Neither a point nor targets: the event watches every solid.
    if (ReadStringAttribute(node, "target", text))
        proximity->SetTargets(text.c_str());
    else if (!hasPoint)
        proximity->SetTargets("all");
    // The radius is applied only if present, whether the event watches a point or a set of
    // targets.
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
    // Any user event is accepted here, and its own type is taken from the "eventType" string read
    // just below.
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
    // A setting of another kind makes the reader fail before any attribute is applied to it.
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
    // One point carries both corners. Each bound is applied only when its own attribute is
    // present, so updating "max" alone keeps the current minimum.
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
    // The DOM is needed to climb from this element to its parent solid element.
    if (!node || !m_dom)
        return false;
    // The owner is the solid of the parent element itself.
    CSolid* owner = GetOrCreateSolid(m_dom->GetParent(node), parentId);
    // Without an owner solid there is nowhere to store the system, and nothing is read.
    if (!owner)
        return false;
    std::string id = ReadCurrentId(node);
    // The system is looked up by id first, so a later pass over the same element updates the
    // existing system instead of adding a second one.
    CParticleSystem* system = owner->FindParticleSystem(id.c_str());
    if (!system) {
        // The raw pointer is taken before the unique_ptr is moved into the owner, which holds the
        // system from then on.
        auto created = std::make_unique<CParticleSystem>(id.c_str());
        system = created.get();
        owner->AddParticleSystem(std::move(created)); // records the owner
    }

    using P = CParticleSystem;
    // These helpers capture node and system by reference. Each calls its setter through the member
    // pointer only when the read succeeds, so absent attributes keep their current values.
    auto integer = [&](const char* name, void (P::*set)(int)) {
        int v = 0;
        if (ReadIntAttribute(node, name, v))
            (system->*set)(v);
    };
    auto number = [&](const char* name, void (P::*set)(float)) {
        float v = 0.0f;
        if (ReadFloatAttribute(node, name, v))
            (system->*set)(v);
    };
    auto colour = [&](const char* name, void (P::*set)(const Color&)) {
        Color v; // alpha stays 1
        if (ReadColorAttribute(node, name, v))
            (system->*set)(v);
    };
    auto triple = [&](const char* name, void (P::*set)(const Point&)) {
        Point v;
        if (ReadPointAttribute(node, name, v))
            (system->*set)(v);
    };
    // Unlike the other helpers, this one reports whether it applied the value. The texture request
    // below depends on that result.
    auto text = [&](const char* name, void (P::*set)(const char*)) {
        std::string v;
        if (!ReadStringAttribute(node, name, v))
            return false;
        (system->*set)(v.c_str());
        return true;
    };

    integer("emission", &P::SetEmission);
    integer("emissionVariation", &P::SetEmissionVariation);
    text("emitterShape", &P::SetEmitterShape);
    colour("endColor", &P::SetEndColor);
    colour("endColorVariation", &P::SetEndColorVariation);
    number("endOpacity", &P::SetEndOpacity);
    number("endOpacityVariation", &P::SetEndOpacityVariation);
    number("endSize", &P::SetEndSize);
    number("endSizeVariation", &P::SetEndSizeVariation);
    colour("initialColor", &P::SetInitialColor);
    colour("initialColorVariation", &P::SetInitialColorVariation);
    number("initialOpacity", &P::SetInitialOpacity);
    number("initialOpacityVariation", &P::SetInitialOpacityVariation);
    number("initialSize", &P::SetInitialSize);
    number("initialSizeVariation", &P::SetInitialSizeVariation);
    integer("lifeSpan", &P::SetLifeSpan);
    integer("lifeSpanVariation", &P::SetLifeSpanVariation);
    integer("maximumNumber", &P::SetMaximumNumber);
    text("particleRendering", &P::SetParticleRendering);
    text("particleBlending", &P::SetParticleBlending);
    number("pitchVariation", &P::SetPitchVariation);
    triple("scale", &P::SetScale);
    bool running = false;
    // The system stores 0 for running: "1" starts it, any other integer stops it.
    if (ReadBoolAttribute(node, "state", running))
        system->SetState(running ? 0 : 1);
    number("speed", &P::SetSpeed);
    number("speedVariation", &P::SetSpeedVariation);
    // The texture is requested with the value now stored on the system, and only when
    // "particleTexture" was present in this pass.
    if (text("particleTexture", &P::SetParticleTexture))
        RequestFile(system->GetParticleTexture(), system, owner);
    triple("position", &P::SetPosition);
    triple("rotation", &P::SetRotation);
    number("weight", &P::SetWeight);
    number("weightVariation", &P::SetWeightVariation);
    number("yawVariation", &P::SetYawVariation);

    // The emitter is configured once, after every attribute has been applied, so it uses this
    // pass's values.
    system->ConfigureEmitter();
    return true;
}

bool CXmlSceneDocument::ReadDeformerSinus(XmlNode node, const std::string& parentId)
{
    if (!node)
        return false;
    std::string id = ReadCurrentId(node);
    // As with the Archimedean force, the deformer is checked with dynamic_cast rather than a kind
    // tag.
    auto* deformer = dynamic_cast<CDeformerSinus*>(CreateDeformer(node, id, parentId));
    if (!deformer)
        return false;
    float v = 0.0f;
    if (ReadFloatAttribute(node, "amplitude", v))
        deformer->SetAmplitude(v);
    Point p;
    if (ReadPointAttribute(node, "direction", p))
        deformer->SetDirection(p);
    if (ReadPointAttribute(node, "point", p))
        deformer->SetPoint(p);
    if (ReadFloatAttribute(node, "spatialFreq", v))
        deformer->SetSpatialFreq(v);
    bool on = false;
    // Here "on" is stored as 1, which is the opposite of the particle system's state, where 0
    // means running.
    if (ReadBoolAttribute(node, "state", on))
        deformer->SetState(on ? 1 : 0);
    if (ReadFloatAttribute(node, "timeFreq", v))
        deformer->SetTimeFreq(v);
    return true;
}
