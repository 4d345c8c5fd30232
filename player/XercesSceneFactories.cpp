// The factories of the Xerces binding: each finds the object of an id in its owner, or makes it
// and attaches it. An id that already names an object of another class gives no object, so that
// no reader ever looks at an object as a class it is not.

#include <memory>

#include "core/ArchimedeanForce.h"
#include "core/AxisLink.h"
#include "core/CollideEvent.h"
#include "core/CylindricalLink.h"
#include "core/DampingForce.h"
#include "core/DampingSolidForce.h"
#include "core/DeformerSinus.h"
#include "core/DragForce.h"
#include "core/ElementKind.h"
#include "core/EventType.h"
#include "core/ExplodeForce.h"
#include "core/Fog.h"
#include "core/GeomBlock.h"
#include "core/GeomCone.h"
#include "core/GeomCube.h"
#include "core/GeomCylinder.h"
#include "core/GeomPlan.h"
#include "core/EnvMap.h"
#include "core/GeomSphere.h"
#include "core/GeomText.h"
#include "core/GeomURL.h"
#include "core/GravityForce.h"
#include "core/Limit.h"
#include "core/ProximityEvent.h"
#include "core/RotateForce.h"
#include "core/Scene.h"
#include "core/ShootForce.h"
#include "core/Solid.h"
#include "core/SphericalLink.h"
#include "core/SphericalPlanLink.h"
#include "core/SpringForce.h"
#include "core/TimerEvent.h"
#include "core/UserEvent.h"
#include "core/VolBounding.h"
#include "core/VolBox.h"
#include "core/VolCylinder.h"
#include "core/VolGeom.h"
#include "core/VolPlan.h"
#include "core/VolRay.h"
#include "core/VolSphere.h"
#include "core/WindForce.h"
#include "player/XercesSceneDocument.h"

namespace {

using Element = CXmlSceneDocument::Element;

// An existing object answers for the element only when it is of the element's class.
template <class T>
T* same_class(T* found, int kind)
{
    // Null when nothing was found or when the found object's kind differs from the element's kind,
    // so an id filed as a box never answers for a sphere element.
    return found && found->GetKind() == kind ? found : nullptr;
}

} // namespace

// Answers the solid's geometry of that id when its class matches the element, else builds one of
// the element's class and makes it the solid's geometry. Null without the owner solid or the node,
// for a geometry of another class under that id, or for an element that names no geometry.
CGeom* CXercesSceneDocument::CreateGeometry(XmlNode node, const std::string& id, const std::string& parentId)
{
    CSolid* owner = FindOwnerSolid(parentId);
    if (!owner || !node)
        return nullptr;
    const Element e = ElementFromName(m_xdom.GetName(node));
    if (CGeom* found = owner->FindGeometry(id.c_str()))
        return same_class(found, KindOfElement(e));

    // Built in a unique_ptr, so that an element that names no geometry, or a throw before the
    // solid takes it, leaves nothing behind.
    std::unique_ptr<CGeom> geometry;
    const char* name = id.c_str();
    switch (e) {
    case Element::GeomURL: geometry = std::make_unique<CGeomURL>(name); break;
    // New shapes start with zero dimensions, and a cube with side 1.
    case Element::GeomBlock: geometry = std::make_unique<CGeomBlock>(name, 0.0f, 0.0f, 0.0f); break;
    case Element::GeomCone: geometry = std::make_unique<CGeomCone>(name, 0.0f, 0.0f); break;
    case Element::GeomCube: geometry = std::make_unique<CGeomCube>(name, 1.0f); break;
    case Element::GeomCylinder: geometry = std::make_unique<CGeomCylinder>(name, 0.0f, 0.0f); break;
    case Element::GeomPlan: geometry = std::make_unique<CGeomPlan>(name, 0.0f, 0.0f); break;
    case Element::GeomSphere: geometry = std::make_unique<CGeomSphere>(name, 0.0f); break;
    case Element::GeomText: {
        auto text = std::make_unique<CGeomText>(name);
        // A text geometry is given the document's glyph source and font list before it is
        // attached.
        text->SetDeviceContext(GetGlyphSource());
        text->SetFontList(GetFontList());
        geometry = std::move(text);
        break;
    }
    default: return nullptr;
    }
    // Taken before the move into the owner, which leaves geometry empty.
    CGeom* raw = geometry.get();
    geometry->SetOwner(owner);
    // One geometry per solid: the previous one goes, after the drawable that may point at it.
    std::unique_ptr<CGeom> previous = owner->DetachGeometry();
    owner->SetGeometry(std::move(geometry));
    // Downloads still pending for the old geometry or its environment map are forgotten before it
    // is destroyed.
    if (previous) {
        ForgetDownloads(previous->GetEnvMap());
        ForgetDownloads(previous.get());
    }
    // The old geometry is destroyed here, only after the new one is in place and its downloads are
    // forgotten.
    previous.reset();
    return raw;
}

// Follows CreateGeometry for volumes: a found volume of the element's class is answered, else a
// new one of that class replaces the solid's volume.
CVol* CXercesSceneDocument::CreateVolume(XmlNode node, const std::string& id, const std::string& parentId)
{
    CSolid* owner = FindOwnerSolid(parentId);
    if (!owner || !node)
        return nullptr;
    const Element e = ElementFromName(m_xdom.GetName(node));
    if (CVol* found = owner->FindVolume(id.c_str()))
        return same_class(found, KindOfElement(e));

    std::unique_ptr<CVol> volume;
    const char* name = id.c_str();
    switch (e) {
    case Element::VolBox: volume = std::make_unique<CVolBox>(name); break;
    case Element::VolBounding: volume = std::make_unique<CVolBounding>(name); break;
    case Element::VolCylinder: volume = std::make_unique<CVolCylinder>(name); break;
    case Element::VolGeom: volume = std::make_unique<CVolGeom>(name); break;
    case Element::VolPlan: volume = std::make_unique<CVolPlan>(name); break;
    case Element::VolRay: volume = std::make_unique<CVolRay>(name); break;
    case Element::VolSphere: volume = std::make_unique<CVolSphere>(name); break;
    default: return nullptr;
    }
    // Kept before SetVolume takes ownership.
    CVol* raw = volume.get();
    // The previous volume goes: a model it still waited for is no longer waited for.
    ForgetDownloads(owner->GetVolume());
    owner->SetVolume(std::move(volume)); // records the owner
    return raw;
}

// Answers the solid's force of that id when it matches the element, else adds a new force of the
// element's class to the solid.
CForce* CXercesSceneDocument::CreateSolidForce(XmlNode node, const std::string& id, const std::string& parentId)
{
    CSolid* owner = FindOwnerSolid(parentId);
    if (!owner || !node)
        return nullptr;
    const Element e = ElementFromName(m_xdom.GetName(node));
    if (CForce* found = owner->FindForce(id.c_str())) {
        // The Archimedean force carries the generic solid-force code: check its class itself.
        if (e == Element::ArchimedeanForce)
            return dynamic_cast<CArchimedeanForce*>(found);
        return same_class(found, KindOfElement(e));
    }

    std::unique_ptr<CForce> force;
    // Gives a solid force its solid while it is still typed as a CSolidForce, before it is moved
    // into the CForce pointer.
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
    // The spring gets its solid through its own SetSolid, not through solidForce.
    case Element::SpringForce: {
        auto spring = std::make_unique<CSpringForce>(m_scene);
        spring->SetSolid(owner);
        force = std::move(spring);
        break;
    }
    default: return nullptr;
    }
    // Every kind is named after the switch; elements of no force class have already returned null.
    force->SetName(id.c_str());
    CForce* raw = force.get();
    owner->AddForce(std::move(force));
    return raw;
}

// Answers the solid's link of that id when its class matches, else builds the element's link kind,
// names it, binds it to the solid and adds it.
CLink* CXercesSceneDocument::CreateLink(XmlNode node, const std::string& id, const std::string& parentId)
{
    CSolid* owner = FindOwnerSolid(parentId);
    if (!owner || !node)
        return nullptr;
    const Element e = ElementFromName(m_xdom.GetName(node));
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

// Only sinus deformers are made; a found deformer answers only a DeformerSinus element, and only
// if it really is a CDeformerSinus.
CDeformer* CXercesSceneDocument::CreateDeformer(XmlNode node, const std::string& id, const std::string& parentId)
{
    CSolid* owner = FindOwnerSolid(parentId);
    if (!owner || !node)
        return nullptr;
    const Element e = ElementFromName(m_xdom.GetName(node));
    // Every deformer carries the same code: the class itself decides.
    if (CDeformer* found = owner->FindDeformer(id.c_str()))
        return e == Element::DeformerSinus ? dynamic_cast<CDeformerSinus*>(found) : nullptr;
    // An element of another name gets nothing here, even when the id is free.
    if (e != Element::DeformerSinus)
        return nullptr;
    auto deformer = std::make_unique<CDeformerSinus>(m_scene);
    deformer->SetName(id.c_str());
    CDeformer* raw = deformer.get();
    owner->AddDeformer(std::move(deformer)); // records the owner
    return raw;
}

// Global forces belong to the scene rather than a solid: without a scene there is nothing to look
// in or file into.
CForce* CXercesSceneDocument::CreateSceneForce(XmlNode node, const std::string& id)
{
    if (!m_scene || !node)
        return nullptr;
    const Element e = ElementFromName(m_xdom.GetName(node));
    // The look-up covers the scene's global forces; a force of another kind under that id gives
    // null.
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

// A fog is filed in the scene at once; a limit is only made here and held until FileSetting files
// it.
CSceneSetting* CXercesSceneDocument::CreateSetting(XmlNode node, const std::string& id)
{
    if (!m_scene || !node)
        return nullptr;
    const Element e = ElementFromName(m_xdom.GetName(node));
    if (CSceneSetting* found = m_scene->FindSetting(id.c_str()))
        return same_class(found, KindOfElement(e));

    switch (e) {
    case Element::Fog: {
        auto fog = std::make_unique<CFog>();
        fog->SetName(id.c_str());
        CSceneSetting* raw = fog.get();
        // A non-null answer is a setting the scene did not take; it is destroyed with the
        // temporary and the caller gets null.
        if (m_scene->AddSetting(std::move(fog)))
            return nullptr;
        return raw;
    }
    case Element::Limit: {
        auto limit = std::make_unique<CLimit>();
        limit->SetName(id.c_str());
        // Only one limit waits at a time: a new one replaces, and destroys, one still unfiled.
        m_unfiledSetting = std::move(limit);
        return m_unfiledSetting.get();
    }
    default: return nullptr;
    }
}

// Files the held limit; any other setting, including a fog that CreateSetting already filed, is
// left alone.
void CXercesSceneDocument::FileSetting(CSceneSetting* setting)
{
    if (!m_scene || !setting || setting != m_unfiledSetting.get())
        return; // already filed
    // Whatever the scene hands back as not filed is destroyed at once; m_unfiledSetting is empty
    // after the move either way.
    m_scene->AddSetting(std::move(m_unfiledSetting)).reset();
}

// Answers the owner's event of that id when it belongs to that owner and has the element's event
// type, else makes an event of the element's type and files it with its owner.
CEvent* CXercesSceneDocument::CreateEvent(XmlNode node, const std::string& id, const std::string& parentId)
{
    CEventTarget* owner = FindEventOwner(parentId);
    if (!owner || !node)
        return nullptr;
    const Element e = ElementFromName(m_xdom.GetName(node));
    if (CEvent* found = owner->FindEvent(id.c_str())) {
        // The scene's look-up also sees the solids' events it files: a found event must be this
        // owner's and of the element's type.
        if (found->GetOwner() != owner)
            return nullptr;
        const int type = found->GetEventType();
        bool same = false;
        switch (e) {
        case Element::CollideEvent: same = type == EVENT_COLLIDE; break;
        case Element::ProximityEvent: same = type == EVENT_PROXIMITY; break;
        case Element::TimerEvent: same = type == EVENT_TIMER; break;
        // User events are recognised by event_type_is_user rather than by one type value.
        case Element::UserEvent: same = event_type_is_user(type); break;
        default: break;
        }
        return same ? found : nullptr;
    }

    std::unique_ptr<CEvent> event;
    switch (e) {
    case Element::CollideEvent: event = std::make_unique<CCollideEvent>(); break;
    case Element::ProximityEvent: event = std::make_unique<CProximityEvent>(); break;
    case Element::TimerEvent: event = std::make_unique<CTimerEvent>(); break;
    case Element::UserEvent: event = std::make_unique<CUserEvent>(); break;
    default: return nullptr;
    }
    event->SetName(id.c_str());
    CEvent* raw = event.get();
    if (owner == m_scene) {
        m_scene->AddEvent(std::move(event)); // files it and records the owner
        return raw;
    }
    // For a solid, the owner is set before the event is handed over, and raw stays usable after
    // the move for the scene's filing.
    raw->SetOwner(owner);
    owner->AddEvent(std::move(event));
    // A solid's user events are dispatched by the solid; the scene only counts them.
    if (e == Element::UserEvent)
        m_scene->CountUserEvent();
    else
        m_scene->FileEvent(raw);
    return raw;
}
