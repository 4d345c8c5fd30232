// Readers of the collision volumes, the forces and the links.

#include "core/forces/ArchimedeanForce.h"
#include "core/links/AxisLink.h"
#include "core/links/CylindricalLink.h"
#include "core/forces/DampingForce.h"
#include "core/forces/DampingSolidForce.h"
#include "core/forces/DragForce.h"
#include "core/ElementKind.h"
#include "core/forces/ExplodeForce.h"
#include "core/forces/GravityForce.h"
#include "core/forces/RotateForce.h"
#include "core/forces/ShootForce.h"
#include "core/solids/Solid.h"
#include "core/links/SphericalLink.h"
#include "core/links/SphericalPlanLink.h"
#include "core/forces/SpringForce.h"
#include "core/volumes/VolBounding.h"
#include "core/volumes/VolBox.h"
#include "core/volumes/VolCylinder.h"
#include "core/volumes/VolGeom.h"
#include "core/volumes/VolSphere.h"
#include "core/forces/WindForce.h"
#include "player/XmlSceneDocument.h"

namespace {

// The factories refuse an object of another class under the same name; the readers check again
// before they look at the object as their class.
template <class T, class B>
T* as_kind(B* object, int kind)
{
    // A null object and an object of another kind both give nullptr, so each reader needs a single
    // null test. The static_cast is only reached after the kind tag has matched the class the
    // caller asked for.
    return object && object->GetKind() == kind ? static_cast<T*>(object) : nullptr;
}

// Both damping forces pass through here as a CDamping, the solid one and the scene-wide one. Each
// setter runs only when its attribute is present, so a missing "linear" or "angular" leaves that
// value as it was.
void read_damping(CXmlSceneDocument& doc, XmlNode node, CDamping& damping)
{
    float v = 0.0f;
    // The scratch value v is reused for both reads. A setter only ever sees a value whose read
    // reported success, so whatever v holds after a failed read is never applied.
    if (doc.ReadFloatAttribute(node, "linear", v))
        damping.SetLinear(v);
    if (doc.ReadFloatAttribute(node, "angular", v))
        damping.SetAngular(v);
}

} // namespace

// --- volumes

bool CXmlSceneDocument::ReadVolBounding(XmlNode node, const std::string& parentId)
{
    // Every reader rejects a null node before it reads the id, so the factory is never asked to
    // create an element from nothing.
    if (!node)
        return false;
    std::string id = ReadCurrentId(node);
    // CreateVolume receives the element's own id and its parent's id. A result of another kind
    // makes the reader return false, and none of its attributes are applied.
    auto* volume = as_kind<CVolBounding>(CreateVolume(node, id, parentId), KIND_VOL_BOUNDING);
    if (!volume)
        return false;
    std::string text;
    // Each optional attribute in these readers is applied only when present. Reading the same
    // element again with fewer attributes therefore changes only the values it names.
    if (ReadStringAttribute(node, "boundingType", text))
        volume->SetBoundingType(text.c_str());
    return true;
}

bool CXmlSceneDocument::ReadVolBox(XmlNode node, const std::string& parentId)
{
    if (!node)
        return false;
    std::string id = ReadCurrentId(node);
    auto* volume = as_kind<CVolBox>(CreateVolume(node, id, parentId), KIND_VOL_BOX);
    if (!volume)
        return false;
    // One float carries lengthX, lengthY and lengthZ in turn. Each setter gets the value from its
    // own successful read, so an absent axis keeps the box's current length on that axis.
    float v = 0.0f;
    if (ReadFloatAttribute(node, "lengthX", v))
        volume->SetLengthX(v);
    if (ReadFloatAttribute(node, "lengthY", v))
        volume->SetLengthY(v);
    if (ReadFloatAttribute(node, "lengthZ", v))
        volume->SetLengthZ(v);
    return true;
}

bool CXmlSceneDocument::ReadVolCylinder(XmlNode node, const std::string& parentId)
{
    if (!node)
        return false;
    std::string id = ReadCurrentId(node);
    auto* volume = as_kind<CVolCylinder>(CreateVolume(node, id, parentId), KIND_VOL_CYLINDER);
    if (!volume)
        return false;
    float v = 0.0f;
    if (ReadFloatAttribute(node, "length", v))
        volume->SetLength(v);
    if (ReadFloatAttribute(node, "radius", v))
        volume->SetRadius(v);
    return true;
}

bool CXmlSceneDocument::ReadVolGeom(XmlNode node, const std::string& parentId)
{
    if (!node)
        return false;
    std::string id = ReadCurrentId(node);
    auto* volume = as_kind<CVolGeom>(CreateVolume(node, id, parentId), KIND_VOL_GEOM);
    if (!volume)
        return false;
    // The bool from the document reaches SetConvex as the integer 1 or 0.
    bool convex = false;
    if (ReadBoolAttribute(node, "convex", convex))
        volume->SetConvex(convex ? 1 : 0);
    int group = 0;
    if (ReadIntAttribute(node, "group", group))
        volume->SetGroup(group);
    std::string text;
    if (ReadStringAttribute(node, "name", text))
        volume->SetShapeName(text.c_str());
    Point scale;
    if (ReadPointAttribute(node, "scale", scale))
        volume->SetScale(scale);
    // The URL is stored on the volume before the file is requested. The request names the volume
    // and the volume's owner.
    if (ReadStringAttribute(node, "url", text)) {
        volume->SetUrl(text.c_str());
        RequestFile(text, volume, volume->GetOwner());
    }
    return true;
}

bool CXmlSceneDocument::ReadVolPlan(XmlNode node, const std::string& parentId)
{
    if (!node)
        return false;
    std::string id = ReadCurrentId(node);
    // A plane volume has no attributes of its own, so success depends only on the factory
    // returning an object of the plane kind.
    return as_kind<CVol>(CreateVolume(node, id, parentId), KIND_VOL_PLAN) != nullptr;
}

bool CXmlSceneDocument::ReadVolRay(XmlNode node, const std::string& parentId)
{
    if (!node)
        return false;
    std::string id = ReadCurrentId(node);
    if (!as_kind<CVol>(CreateVolume(node, id, parentId), KIND_VOL_RAY))
        return false;
    // The length read does not affect the result, which is true whether or not "length" is
    // present.
    float ignored = 0.0f;
    ReadFloatAttribute(node, "length", ignored); // accepted; a ray has no length in the model
    return true;
}

bool CXmlSceneDocument::ReadVolSphere(XmlNode node, const std::string& parentId)
{
    if (!node)
        return false;
    std::string id = ReadCurrentId(node);
    auto* volume = as_kind<CVolSphere>(CreateVolume(node, id, parentId), KIND_VOL_SPHERE);
    if (!volume)
        return false;
    float v = 0.0f;
    if (ReadFloatAttribute(node, "radius", v))
        volume->SetRadius(v);
    return true;
}

// --- forces of a solid

bool CXmlSceneDocument::ReadArchimedeanForce(XmlNode node, const std::string& parentId)
{
    if (!node)
        return false;
    std::string id = ReadCurrentId(node);
    // Unlike the other force readers, this one checks the type with dynamic_cast rather than the
    // kind tag. Any object of this class or of a class derived from it is therefore accepted.
    auto* force = dynamic_cast<CArchimedeanForce*>(CreateSolidForce(node, id, parentId));
    if (!force)
        return false;
    Point p;
    // The scratch point p serves both "liquidPlane" and "volCenter". Each setter runs only after
    // its own read succeeded.
    if (ReadPointAttribute(node, "liquidPlane", p))
        force->SetLiquidPlane(p);
    float v = 0.0f;
    if (ReadFloatAttribute(node, "submersedVol", v))
        force->SetSubmersedVol(v);
    if (ReadPointAttribute(node, "volCenter", p))
        force->SetVolCenter(p);
    return true;
}

bool CXmlSceneDocument::ReadDampingSolidForce(XmlNode node, const std::string& parentId)
{
    if (!node)
        return false;
    std::string id = ReadCurrentId(node);
    auto* force = as_kind<CDampingSolidForce>(CreateSolidForce(node, id, parentId), KIND_DAMPING_SOLID_FORCE);
    if (!force)
        return false;
    // The shared helper applies "linear" and "angular" to this force through its CDamping base.
    read_damping(*this, node, *force);
    return true;
}

bool CXmlSceneDocument::ReadDragForce(XmlNode node, const std::string& parentId)
{
    if (!node)
        return false;
    std::string id = ReadCurrentId(node);
    auto* force = as_kind<CDragForce>(CreateSolidForce(node, id, parentId), KIND_DRAG_FORCE);
    if (!force)
        return false;
    // The drag point and the target point are read into the same scratch point, one after the
    // other.
    Point p;
    if (ReadPointAttribute(node, "dragPoint", p))
        force->SetDragPoint(p);
    if (ReadPointAttribute(node, "targetPoint", p))
        force->SetTargetPoint(p);
    float v = 0.0f;
    if (ReadFloatAttribute(node, "intensity", v))
        force->SetIntensity(v);
    return true;
}

bool CXmlSceneDocument::ReadRotateForce(XmlNode node, const std::string& parentId)
{
    if (!node)
        return false;
    std::string id = ReadCurrentId(node);
    auto* force = as_kind<CRotateForce>(CreateSolidForce(node, id, parentId), KIND_ROTATE_FORCE);
    if (!force)
        return false;
    Point p;
    if (ReadPointAttribute(node, "momentum", p))
        force->SetMomentum(p);
    float v = 0.0f;
    if (ReadFloatAttribute(node, "intensity", v))
        force->SetIntensity(v);
    return true;
}

bool CXmlSceneDocument::ReadShootForce(XmlNode node, const std::string& parentId)
{
    if (!node)
        return false;
    std::string id = ReadCurrentId(node);
    auto* force = as_kind<CShootForce>(CreateSolidForce(node, id, parentId), KIND_SHOOT_FORCE);
    if (!force)
        return false;
    Point p;
    if (ReadPointAttribute(node, "direction", p))
        force->SetDirection(p);
    float v = 0.0f;
    if (ReadFloatAttribute(node, "intensity", v))
        force->SetIntensity(v);
    if (ReadPointAttribute(node, "point", p))
        force->SetPoint(p);
    return true;
}

bool CXmlSceneDocument::ReadSpringForce(XmlNode node, const std::string& parentId)
{
    // The DOM is needed here only to find the spring's target. Without one the whole force is
    // refused, even when the element has no "target" attribute.
    if (!node || !m_dom)
        return false;
    std::string id = ReadCurrentId(node);
    auto* force = as_kind<CSpringForce>(CreateSolidForce(node, id, parentId), KIND_SPRING_FORCE);
    if (!force)
        return false;
    // The target id is searched from the document element, so it may name a solid anywhere in the
    // scene.
    std::string target;
    // The target may be a solid whose element comes later: it is created empty now.
    if (ReadStringAttribute(node, "target", target))
        force->SetTarget(GetOrCreateSolid(FindNodeById(target, m_dom->GetDocumentElement()), target));
    Point p;
    if (ReadPointAttribute(node, "point", p))
        force->SetPoint(p);
    if (ReadPointAttribute(node, "targetPoint", p))
        force->SetTargetPoint(p);
    float v = 0.0f;
    if (ReadFloatAttribute(node, "constant", v))
        force->SetConstant(v);
    if (ReadFloatAttribute(node, "restingLength", v))
        force->SetRestingLength(v);
    if (ReadFloatAttribute(node, "damping", v))
        force->SetDamping(v);
    // Both length limits are read into v after every setter above has already run, so they cannot
    // change any value applied to the force.
    ReadFloatAttribute(node, "minLength", v); // accepted and not used
    ReadFloatAttribute(node, "maxLength", v);
    return true;
}

// --- scene-wide forces

bool CXmlSceneDocument::ReadDampingForce(XmlNode node)
{
    if (!node)
        return false;
    std::string id = ReadCurrentId(node);
    // Scene-wide forces belong to the scene, not to a solid, so only the element's own id is
    // passed to CreateSceneForce.
    auto* force = as_kind<CDampingForce>(CreateSceneForce(node, id), KIND_DAMPING_FORCE);
    if (!force)
        return false;
    read_damping(*this, node, *force);
    return true;
}

bool CXmlSceneDocument::ReadExplodeForce(XmlNode node)
{
    if (!node)
        return false;
    std::string id = ReadCurrentId(node);
    auto* force = as_kind<CExplodeForce>(CreateSceneForce(node, id), KIND_EXPLODE_FORCE);
    if (!force)
        return false;
    Point p;
    if (ReadPointAttribute(node, "point", p))
        force->SetPoint(p);
    bool fire = false;
    // As with the convex flag of a geometry volume, the bool reaches the force as the integer 1 or
    // 0.
    if (ReadBoolAttribute(node, "fire", fire))
        force->SetFire(fire ? 1 : 0);
    float v = 0.0f;
    if (ReadFloatAttribute(node, "power", v))
        force->SetPower(v);
    return true;
}

bool CXmlSceneDocument::ReadGravityForce(XmlNode node)
{
    if (!node)
        return false;
    std::string id = ReadCurrentId(node);
    auto* force = as_kind<CGravityForce>(CreateSceneForce(node, id), KIND_GRAVITY_FORCE);
    if (!force)
        return false;
    Point p;
    // The "vector" attribute is the whole gravity vector, given as a single point value.
    if (ReadPointAttribute(node, "vector", p))
        force->SetGravity(p);
    return true;
}

bool CXmlSceneDocument::ReadWindForce(XmlNode node)
{
    if (!node)
        return false;
    std::string id = ReadCurrentId(node);
    auto* force = as_kind<CWindForce>(CreateSceneForce(node, id), KIND_WIND_FORCE);
    if (!force)
        return false;
    // The three point attributes share one scratch point, and each is applied only if its own read
    // succeeds.
    Point p;
    if (ReadPointAttribute(node, "vector", p))
        force->SetVector(p);
    if (ReadPointAttribute(node, "position", p))
        force->SetPosition(p);
    if (ReadPointAttribute(node, "gradient", p))
        force->SetGradient(p);
    float v = 0.0f;
    if (ReadFloatAttribute(node, "variation", v))
        force->SetVariation(v);
    if (ReadFloatAttribute(node, "phaseVariation", v))
        force->SetPhaseVariation(v);
    return true;
}

// --- links

namespace {

// A missing DOM silently skips the target, and the link is still read, whereas ReadSpringForce
// refuses the whole element in that case. A target that names a solid not yet read is created
// empty by GetOrCreateSolid.
void read_link_target(CXmlSceneDocument& doc, XmlNode node, CLink* link)
{
    std::string target;
    if (doc.ReadStringAttribute(node, "target", target) && doc.GetDom())
        link->SetTarget(doc.GetOrCreateSolid(doc.FindNodeById(target, doc.GetDom()->GetDocumentElement()), target));
}

} // namespace

bool CXmlSceneDocument::ReadAxisLink(XmlNode node, const std::string& parentId)
{
    if (!node)
        return false;
    std::string id = ReadCurrentId(node);
    auto* link = as_kind<CAxisLink>(CreateLink(node, id, parentId), KIND_AXIS_LINK);
    if (!link)
        return false;
    // The target is set before the points, so by the time CreateConstraint runs it sees this
    // pass's target as well as the points and axis.
    read_link_target(*this, node, link);
    Point p;
    if (ReadPointAttribute(node, "point", p))
        link->SetPoint(p);
    if (ReadPointAttribute(node, "targetPoint", p))
        link->SetTargetPoint(p);
    if (ReadPointAttribute(node, "axis", p))
        link->SetAxis(p);
    // Of the four link readers, only this one builds a constraint. It comes after all the setters,
    // so the constraint is built from the values just read rather than earlier ones.
    link->CreateConstraint();
    return true;
}

bool CXmlSceneDocument::ReadCylindricalLink(XmlNode node, const std::string& parentId)
{
    if (!node)
        return false;
    std::string id = ReadCurrentId(node);
    auto* link = as_kind<CCylindricalLink>(CreateLink(node, id, parentId), KIND_CYLINDRICAL_LINK);
    if (!link)
        return false;
    read_link_target(*this, node, link);
    Point p;
    if (ReadPointAttribute(node, "point", p))
        link->SetPoint(p);
    // Both target points are read into the same scratch point, and that value is then overwritten
    // by the "axis" read.
    ReadPointAttribute(node, "targetPoint1", p); // accepted and not used
    ReadPointAttribute(node, "targetPoint2", p);
    if (ReadPointAttribute(node, "axis", p))
        link->SetAxis(p);
    return true;
}

bool CXmlSceneDocument::ReadSphericalLink(XmlNode node, const std::string& parentId)
{
    if (!node)
        return false;
    std::string id = ReadCurrentId(node);
    auto* link = as_kind<CSphericalLink>(CreateLink(node, id, parentId), KIND_SPHERICAL_LINK);
    if (!link)
        return false;
    read_link_target(*this, node, link);
    Point p;
    if (ReadPointAttribute(node, "point", p))
        link->SetPoint(p);
    if (ReadPointAttribute(node, "targetPoint", p))
        link->SetTargetPoint(p);
    return true;
}

bool CXmlSceneDocument::ReadSphericalPlanLink(XmlNode node, const std::string& parentId)
{
    if (!node)
        return false;
    std::string id = ReadCurrentId(node);
    auto* link = as_kind<CSphericalPlanLink>(CreateLink(node, id, parentId), KIND_SPHERICAL_PLAN_LINK);
    if (!link)
        return false;
    read_link_target(*this, node, link);
    Point p;
    // The four attributes are read in turn into one scratch point and then discarded. For this
    // link, only the target from read_link_target reaches the object.
    for (const char* name : {"point", "plane", "targetPoint1", "targetPoint2"})
        ReadPointAttribute(node, name, p); // accepted; this link makes no joint
    return true;
}
