// The scene side of removing an element: the object that the element made is taken out of its
// owner's and the scene's lists, then deleted.

#include <memory>

#include "core/geoms/EnvMap.h"
#include "core/events/Event.h"
#include "core/events/EventType.h"
#include "core/forces/Force.h"
#include "core/geoms/Geom.h"
#include "core/links/Link.h"
#include "core/particles/ParticleSystem.h"
#include "core/Scene.h"
#include "core/SceneObject.h"
#include "core/volumes/Vol.h"
#include "core/solids/Solid.h"
#include "core/events/TimerEvent.h"
#include "player/DownloadManager.h"
#include "player/Player.h"
#include "player/Renderer.h"
#include "player/View.h"
#include "player/XmlSceneDocument.h"

namespace {

CRenderer* renderer_of(CPlayer* player)
{
    CView* view = player ? player->GetView() : nullptr;
    return view ? view->GetRenderer() : nullptr;
}

} // namespace

bool CXmlSceneDocument::RemoveSceneObject(Element e, const std::string& nodeId, const std::string& parentId,
                                          const std::string& grandParentId)
{
    if (!m_scene)
        return false;
    switch (e) {
    case Element::Solid:
    case Element::SolidCamera:
    case Element::SolidPointLight:
    case Element::SolidSpotLight:
    case Element::SolidDirLight: {
        CSolid* solid = m_scene->FindSolid(nodeId.c_str());
        if (!solid)
            return true;
        if (m_currentSolid == solid)
            m_currentSolid = nullptr;
        // Its particles die out on their own.
        if (CRenderer* renderer = renderer_of(m_player))
            renderer->MarkParticleEmitters(solid);
        m_scene->RemoveSolid(solid);
        return true;
    }
    case Element::DampingForce:
    case Element::ExplodeForce:
    case Element::GravityForce:
    case Element::WindForce:
        if (CForce* force = m_scene->FindGlobalForce(nodeId.c_str()))
            m_scene->RemoveGlobalForce(force).reset();
        return true;
    case Element::ArchimedeanForce:
    case Element::DragForce:
    case Element::RotateForce:
    case Element::ShootForce:
    case Element::SpringForce:
        if (CSolid* owner = m_scene->FindSolid(parentId.c_str())) {
            if (CForce* force = owner->FindForce(nodeId.c_str()))
                owner->RemoveForce(force).reset();
        }
        return true;
    case Element::AxisLink:
    case Element::CylindricalLink:
    case Element::SphericalLink:
    case Element::SphericalPlanLink:
        if (CSolid* owner = m_scene->FindSolid(parentId.c_str())) {
            if (CLink* link = owner->FindLink(nodeId.c_str()))
                owner->RemoveLink(link).reset();
        }
        return true;
    case Element::GeomBlock:
    case Element::GeomCube:
    case Element::GeomCone:
    case Element::GeomCylinder:
    case Element::GeomPlan:
    case Element::GeomRef:
    case Element::GeomSphere:
    case Element::GeomText:
    case Element::GeomURL:
        // The owner's current geometry goes, whatever its name.
        if (auto* owner = dynamic_cast<CSceneObject*>(m_scene->FindSolidOrLink(parentId.c_str()))) {
            if (CGeom* geometry = owner->GetGeometry()) {
                ForgetDownloads(geometry->GetEnvMap());
                ForgetDownloads(geometry);
            }
            owner->DetachGeometry().reset();
        }
        return true;
    case Element::CollideEvent:
    case Element::EventRef:
    case Element::ProximityEvent:
    case Element::TimerEvent:
    case Element::UserEvent: {
        CEvent* event = nullptr;
        CEventTarget* owner = nullptr;
        if (parentId != m_scene->GetName()) {
            owner = m_scene->FindSolid(parentId.c_str());
            event = owner ? owner->FindEvent(nodeId.c_str()) : nullptr;
        } else {
            owner = m_scene;
            event = m_scene->FindEvent(nodeId.c_str());
        }
        // The scene's look-up also sees the solids' events it files; only the owner may delete one.
        if (!event || event->GetOwner() != owner)
            return true;
        if (event->GetEventType() == EVENT_TIMER && m_player)
            m_player->CancelPageTimers(*static_cast<CTimerEvent*>(event));
        // Unfiling a proximity event also forgets it in every solid it tested.
        if (owner != m_scene)
            m_scene->UnfileEvent(event);
        owner->TakeEvent(event).reset();
        return true;
    }
    case Element::VolBounding:
    case Element::VolBox:
    case Element::VolCylinder:
    case Element::VolGeom:
    case Element::VolPlan:
    case Element::VolRef:
    case Element::VolSphere:
        if (CSolid* owner = m_scene->FindSolid(parentId.c_str())) {
            ForgetDownloads(owner->GetVolume());
            owner->DeleteVolume();
        }
        return true;
    case Element::EnvMap:
        if (CSolid* owner = m_scene->FindSolid(grandParentId.c_str())) {
            if (CGeom* geometry = owner->GetGeometry()) {
                ForgetDownloads(geometry->GetEnvMap());
                geometry->SetEnvMap(nullptr);
            }
        }
        return true;
    case Element::ParticleSystem:
        if (CSolid* owner = m_scene->FindSolid(parentId.c_str())) {
            // The system's emitter finishes when the system goes: its particles die out, and the
            // solid's other systems keep emitting.
            if (CParticleSystem* system = owner->FindParticleSystem(nodeId.c_str())) {
                ForgetDownloads(system);
                std::unique_ptr<CParticleSystem> taken = owner->RemoveParticleSystem(system);
                if (taken)
                    taken->SetOwner(nullptr);
            }
        }
        return true;
    default:
        return false;
    }
}

void CXmlSceneDocument::ForgetDownloads(CSceneElement* element)
{
    if (element && m_player && m_player->GetDownloadManager())
        m_player->GetDownloadManager()->ForgetElement(element);
}
