// The factories that every binding starts from: each finds the object of an id in its owner, or
// makes it and attaches it. An id that already names an object of another class gives no object,
// so that no reader ever looks at an object as a class it is not. A binding with other rules for
// finding objects overrides the factory and still makes and attaches through the helpers here.

#include <memory>

#include "core/forces/ArchimedeanForce.h"
#include "core/links/AxisLink.h"
#include "core/events/CollideEvent.h"
#include "core/links/CylindricalLink.h"
#include "core/forces/DampingForce.h"
#include "core/forces/DampingSolidForce.h"
#include "core/particles/DeformerSinus.h"
#include "core/forces/DragForce.h"
#include "core/ElementKind.h"
#include "core/events/EventType.h"
#include "core/forces/ExplodeForce.h"
#include "core/settings/Fog.h"
#include "core/geoms/GeomBlock.h"
#include "core/geoms/GeomCone.h"
#include "core/geoms/GeomCube.h"
#include "core/geoms/GeomCylinder.h"
#include "core/geoms/GeomPlan.h"
#include "core/geoms/GeomRef.h"
#include "core/geoms/EnvMap.h"
#include "core/geoms/GeomSphere.h"
#include "core/text/GeomText.h"
#include "core/geoms/GeomURL.h"
#include "core/forces/GravityForce.h"
#include "core/settings/Limit.h"
#include "core/events/ProximityEvent.h"
#include "core/forces/RotateForce.h"
#include "core/Scene.h"
#include "core/forces/ShootForce.h"
#include "core/solids/Solid.h"
#include "core/links/SphericalLink.h"
#include "core/links/SphericalPlanLink.h"
#include "core/forces/SpringForce.h"
#include "core/events/TimerEvent.h"
#include "core/events/UserEvent.h"
#include "core/volumes/VolBounding.h"
#include "core/volumes/VolBox.h"
#include "core/volumes/VolCylinder.h"
#include "core/volumes/VolGeom.h"
#include "core/volumes/VolPlan.h"
#include "core/volumes/VolRay.h"
#include "core/volumes/VolRef.h"
#include "core/volumes/VolSphere.h"
#include "core/forces/WindForce.h"
#include "core/events/EventRef.h"
#include "player/XmlSceneDocument.h"

namespace {

using Element = CXmlSceneDocument::Element;

// An existing object answers for the element only when it is of the element's class.
template <class T>
T* same_class(T* found, int kind)
{
    return found && found->GetKind() == kind ? found : nullptr;
}

} // namespace

CGeom* CXmlSceneDocument::CreateGeometry(XmlNode node, const std::string& id, const std::string& parentId)
{
    CSolid* owner = FindOwnerSolid(parentId);
    if (!owner || !node || !m_dom)
        return nullptr;
    const Element e = ElementFromName(m_dom->GetName(node));
    if (CGeom* found = owner->FindGeometry(id.c_str()))
        return same_class(found, KindOfElement(e));
    return AttachGeometry(owner, NewGeometry(e, id));
}

std::unique_ptr<CGeom> CXmlSceneDocument::NewGeometry(Element e, const std::string& id)
{
    const char* name = id.c_str();
    switch (e) {
    case Element::GeomURL: return std::make_unique<CGeomURL>(name);
    case Element::GeomBlock: return std::make_unique<CGeomBlock>(name, 0.0f, 0.0f, 0.0f);
    case Element::GeomCone: return std::make_unique<CGeomCone>(name, 0.0f, 0.0f);
    case Element::GeomCube: return std::make_unique<CGeomCube>(name, 1.0f);
    case Element::GeomCylinder: return std::make_unique<CGeomCylinder>(name, 0.0f, 0.0f);
    case Element::GeomPlan: return std::make_unique<CGeomPlan>(name, 0.0f, 0.0f);
    case Element::GeomSphere: return std::make_unique<CGeomSphere>(name, 0.0f);
    case Element::GeomRef: return std::make_unique<CGeomRef>(name, ""); // the reader names its target
    case Element::GeomText: {
        auto text = std::make_unique<CGeomText>(name);
        text->SetDeviceContext(GetGlyphSource());
        text->SetFontList(GetFontList());
        return text;
    }
    default: return nullptr;
    }
}

CGeom* CXmlSceneDocument::AttachGeometry(CSolid* owner, std::unique_ptr<CGeom> geometry)
{
    if (!owner || !geometry)
        return nullptr;
    CGeom* raw = geometry.get();
    geometry->SetOwner(owner);
    // One geometry per solid: the previous one goes, after the drawable that may point at it.
    std::unique_ptr<CGeom> previous = owner->DetachGeometry();
    owner->SetGeometry(std::move(geometry));
    if (previous) {
        ForgetDownloads(previous->GetEnvMap());
        ForgetDownloads(previous.get());
    }
    previous.reset();
    return raw;
}

CVol* CXmlSceneDocument::CreateVolume(XmlNode node, const std::string& id, const std::string& parentId)
{
    CSolid* owner = FindOwnerSolid(parentId);
    if (!owner || !node || !m_dom)
        return nullptr;
    const Element e = ElementFromName(m_dom->GetName(node));
    if (CVol* found = owner->FindVolume(id.c_str()))
        return same_class(found, KindOfElement(e));
    std::unique_ptr<CVol> volume = NewVolume(e, id);
    if (!volume)
        return nullptr;
    CVol* raw = volume.get();
    // The previous volume goes: a model it still waited for is no longer waited for.
    ForgetDownloads(owner->GetVolume());
    owner->SetVolume(std::move(volume)); // records the owner
    return raw;
}

std::unique_ptr<CVol> CXmlSceneDocument::NewVolume(Element e, const std::string& id)
{
    const char* name = id.c_str();
    switch (e) {
    case Element::VolBox: return std::make_unique<CVolBox>(name);
    case Element::VolBounding: return std::make_unique<CVolBounding>(name);
    case Element::VolCylinder: return std::make_unique<CVolCylinder>(name);
    case Element::VolGeom: return std::make_unique<CVolGeom>(name);
    case Element::VolPlan: return std::make_unique<CVolPlan>(name);
    case Element::VolRay: return std::make_unique<CVolRay>(name);
    case Element::VolSphere: return std::make_unique<CVolSphere>(name);
    case Element::VolRef: return std::make_unique<CVolRef>(name, ""); // the reader names its target
    default: return nullptr;
    }
}

CForce* CXmlSceneDocument::CreateSolidForce(XmlNode node, const std::string& id, const std::string& parentId)
{
    CSolid* owner = FindOwnerSolid(parentId);
    if (!owner || !node)
        return nullptr;
    const Element e = ElementFromName(m_dom->GetName(node));
    if (CForce* found = owner->FindForce(id.c_str())) {
        // The Archimedean force carries the generic solid-force code: check its class itself.
        if (e == Element::ArchimedeanForce)
            return dynamic_cast<CArchimedeanForce*>(found);
        return same_class(found, KindOfElement(e));
    }

    std::unique_ptr<CForce> force;
    auto solidForce = [&](std::unique_ptr<CSolidForce> f) {
        f->SetSolid(owner);
        force = std::move(f);
    };
    switch (e) {
    case Element::ArchimedeanForce: solidForce(std::make_unique<CArchimedeanForce>(m_scene)); break;
    case Element::DampingSolidForce: solidForce(std::make_unique<CDampingSolidForce>(m_scene)); break;
    case Element::DragForce: solidForce(std::make_unique<CDragForce>(m_scene)); break;
    case Element::RotateForce: solidForce(std::make_unique<CRotateForce>(m_scene)); break;
    case Element::ShootForce: solidForce(std::make_unique<CShootForce>(m_scene)); break;
    case Element::SpringForce: {
        auto spring = std::make_unique<CSpringForce>(m_scene);
        spring->SetSolid(owner);
        force = std::move(spring);
        break;
    }
    default: return nullptr;
    }
    force->SetName(id.c_str());
    CForce* raw = force.get();
    owner->AddForce(std::move(force));
    return raw;
}

CLink* CXmlSceneDocument::CreateLink(XmlNode node, const std::string& id, const std::string& parentId)
{
    CSolid* owner = FindOwnerSolid(parentId);
    if (!owner || !node)
        return nullptr;
    const Element e = ElementFromName(m_dom->GetName(node));
    if (CLink* found = owner->FindLink(id.c_str()))
        return same_class(found, KindOfElement(e));

    std::unique_ptr<CLink> link;
    switch (e) {
    case Element::AxisLink: link = std::make_unique<CAxisLink>(m_scene); break;
    case Element::CylindricalLink: link = std::make_unique<CCylindricalLink>(m_scene); break;
    case Element::SphericalLink: link = std::make_unique<CSphericalLink>(m_scene); break;
    case Element::SphericalPlanLink: link = std::make_unique<CSphericalPlanLink>(m_scene); break;
    default: return nullptr;
    }
    link->SetName(id.c_str());
    link->SetSolid(owner);
    CLink* raw = link.get();
    owner->AddLink(std::move(link));
    return raw;
}

CDeformer* CXmlSceneDocument::CreateDeformer(XmlNode node, const std::string& id, const std::string& parentId)
{
    CSolid* owner = FindOwnerSolid(parentId);
    if (!owner || !node)
        return nullptr;
    const Element e = ElementFromName(m_dom->GetName(node));
    // Every deformer carries the same code: the class itself decides.
    if (CDeformer* found = owner->FindDeformer(id.c_str()))
        return e == Element::DeformerSinus ? dynamic_cast<CDeformerSinus*>(found) : nullptr;
    if (e != Element::DeformerSinus)
        return nullptr;
    auto deformer = std::make_unique<CDeformerSinus>(m_scene);
    deformer->SetName(id.c_str());
    CDeformer* raw = deformer.get();
    owner->AddDeformer(std::move(deformer)); // records the owner
    return raw;
}

CForce* CXmlSceneDocument::CreateSceneForce(XmlNode node, const std::string& id)
{
    if (!m_scene || !node)
        return nullptr;
    const Element e = ElementFromName(m_dom->GetName(node));
    if (CForce* found = m_scene->FindGlobalForce(id.c_str()))
        return same_class(found, KindOfElement(e));

    std::unique_ptr<CForce> force;
    switch (e) {
    case Element::DampingForce: force = std::make_unique<CDampingForce>(m_scene); break;
    case Element::ExplodeForce: force = std::make_unique<CExplodeForce>(m_scene); break;
    case Element::GravityForce: force = std::make_unique<CGravityForce>(m_scene); break;
    case Element::WindForce: force = std::make_unique<CWindForce>(m_scene); break;
    default: return nullptr;
    }
    force->SetName(id.c_str());
    CForce* raw = force.get();
    if (m_scene->AddGlobalForce(std::move(force)))
        return nullptr; // not filed (never happens for these kinds); deleted here
    return raw;
}

CSceneSetting* CXmlSceneDocument::CreateSetting(XmlNode node, const std::string& id)
{
    if (!m_scene || !node)
        return nullptr;
    const Element e = ElementFromName(m_dom->GetName(node));
    if (CSceneSetting* found = m_scene->FindSetting(id.c_str()))
        return same_class(found, KindOfElement(e));

    switch (e) {
    case Element::Fog: {
        auto fog = std::make_unique<CFog>();
        fog->SetName(id.c_str());
        CSceneSetting* raw = fog.get();
        if (m_scene->AddSetting(std::move(fog)))
            return nullptr;
        return raw;
    }
    case Element::Limit: {
        auto limit = std::make_unique<CLimit>();
        limit->SetName(id.c_str());
        m_unfiledSetting = std::move(limit);
        return m_unfiledSetting.get();
    }
    default: return nullptr;
    }
}

void CXmlSceneDocument::FileSetting(CSceneSetting* setting)
{
    if (!m_scene || !setting || setting != m_unfiledSetting.get())
        return; // already filed
    m_scene->AddSetting(std::move(m_unfiledSetting)).reset();
}

CEvent* CXmlSceneDocument::CreateEvent(XmlNode node, const std::string& id, const std::string& parentId)
{
    CEventTarget* owner = FindEventOwner(parentId);
    if (!owner || !node || !m_dom)
        return nullptr;
    const Element e = ElementFromName(m_dom->GetName(node));
    if (CEvent* found = owner->FindEvent(id.c_str())) {
        // The scene's look-up also sees the solids' events it files: a found event must be this
        // owner's and of the element's type.
        return found->GetOwner() == owner && IsEventOfElement(found, e) ? found : nullptr;
    }
    return AttachEvent(owner, NewEvent(e, id));
}

bool CXmlSceneDocument::IsEventOfElement(const CEvent* event, Element e)
{
    if (!event)
        return false;
    // A reference carries no event code of its own: only its class tells it from a user event.
    const bool reference = dynamic_cast<const CEventRef*>(event) != nullptr;
    const int type = event->GetEventType();
    switch (e) {
    case Element::CollideEvent: return type == EVENT_COLLIDE;
    case Element::ProximityEvent: return type == EVENT_PROXIMITY;
    case Element::TimerEvent: return type == EVENT_TIMER;
    case Element::UserEvent: return !reference && event_type_is_user(type);
    case Element::EventRef: return reference;
    default: return false;
    }
}

std::unique_ptr<CEvent> CXmlSceneDocument::NewEvent(Element e, const std::string& id)
{
    std::unique_ptr<CEvent> event;
    switch (e) {
    case Element::CollideEvent: event = std::make_unique<CCollideEvent>(); break;
    case Element::ProximityEvent: event = std::make_unique<CProximityEvent>(); break;
    case Element::TimerEvent: event = std::make_unique<CTimerEvent>(); break;
    case Element::UserEvent: event = std::make_unique<CUserEvent>(); break;
    case Element::EventRef: event = std::make_unique<CEventRef>(); break;
    default: return nullptr;
    }
    event->SetName(id.c_str());
    return event;
}

CEvent* CXmlSceneDocument::AttachEvent(CEventTarget* owner, std::unique_ptr<CEvent> event)
{
    if (!owner || !event || !m_scene)
        return nullptr;
    CEvent* raw = event.get();
    if (owner == m_scene) {
        m_scene->AddEvent(std::move(event)); // files it and records the owner
        return raw;
    }
    raw->SetOwner(owner);
    owner->AddEvent(std::move(event));
    // A solid's user events are dispatched by the solid; the scene only counts them, so that the
    // view picks on mouse moves only when some event may answer. A reference answers nothing and
    // is neither filed nor counted.
    if (dynamic_cast<CEventRef*>(raw) != nullptr)
        return raw;
    if (raw->IsUserEvent())
        m_scene->CountUserEvent();
    else
        m_scene->FileEvent(raw);
    return raw;
}
