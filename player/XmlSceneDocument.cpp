#include "player/XmlSceneDocument.h"

#include "core/text/FontList.h"
#include "core/settings/SceneSetting.h"
#include "core/text/GeomText.h"
#include "player/FontGlyphSource.h"

#include <algorithm>
#include <array>
#include <utility>
#include <type_traits>
#include <vector>

#include "core/geoms/Appearance.h"
#include "core/ElementKind.h"
#include "core/Scene.h"
#include "core/solids/Solid.h"
#include "core/solids/SolidCamera.h"
#include "core/solids/SolidDirLight.h"
#include "core/solids/SolidPointLight.h"
#include "core/solids/SolidSpotLight.h"
#include "platform/services/PageBudget.h"
#include "platform/text/Ascii.h"
#include "math/NumberText.h"
#include "player/Player.h"

namespace {

using Element = CXmlSceneDocument::Element;

struct NamedElement {
    std::string_view name;
    Element element;
    int kind;
};

// Sorted by name for the binary search in ElementFromName.
constexpr std::array<NamedElement, 47> ELEMENTS = {{
    {"ArchimedeanForce", Element::ArchimedeanForce, KIND_SOLID_FORCE},
    {"AxisLink", Element::AxisLink, KIND_AXIS_LINK},
    {"CollideEvent", Element::CollideEvent, KIND_ELEMENT},
    {"CylindricalLink", Element::CylindricalLink, KIND_CYLINDRICAL_LINK},
    {"DampingForce", Element::DampingForce, KIND_DAMPING_FORCE},
    {"DampingSolidForce", Element::DampingSolidForce, KIND_DAMPING_SOLID_FORCE},
    {"DeformerSinus", Element::DeformerSinus, KIND_DEFORMER},
    {"DragForce", Element::DragForce, KIND_DRAG_FORCE},
    {"EnvMap", Element::EnvMap, KIND_ENV_MAP},
    {"EventRef", Element::EventRef, KIND_ELEMENT},
    {"ExplodeForce", Element::ExplodeForce, KIND_EXPLODE_FORCE},
    {"Fog", Element::Fog, KIND_FOG},
    {"GeomBlock", Element::GeomBlock, KIND_GEOM_BLOCK},
    {"GeomCone", Element::GeomCone, KIND_GEOM_CONE},
    {"GeomCube", Element::GeomCube, KIND_GEOM_CUBE},
    {"GeomCylinder", Element::GeomCylinder, KIND_GEOM_CYLINDER},
    {"GeomPlan", Element::GeomPlan, KIND_GEOM_PLAN},
    {"GeomRef", Element::GeomRef, KIND_REFERENCE},
    {"GeomSphere", Element::GeomSphere, KIND_GEOM_SPHERE},
    {"GeomText", Element::GeomText, KIND_GEOM_TEXT},
    {"GeomURL", Element::GeomURL, KIND_GEOM_URL},
    {"GravityForce", Element::GravityForce, KIND_GRAVITY_FORCE},
    {"Limit", Element::Limit, KIND_LIMIT},
    {"ParticleSystem", Element::ParticleSystem, KIND_PARTICLE_SYSTEM},
    {"ProximityEvent", Element::ProximityEvent, KIND_ELEMENT},
    {"RotateForce", Element::RotateForce, KIND_ROTATE_FORCE},
    {"Scene", Element::Scene, KIND_SCENE},
    {"ShootForce", Element::ShootForce, KIND_SHOOT_FORCE},
    {"Solid", Element::Solid, KIND_SOLID},
    {"SolidCamera", Element::SolidCamera, KIND_SOLID_CAMERA},
    {"SolidDirLight", Element::SolidDirLight, KIND_SOLID_DIR_LIGHT},
    {"SolidPointLight", Element::SolidPointLight, KIND_SOLID_POINT_LIGHT},
    {"SolidSpotLight", Element::SolidSpotLight, KIND_SOLID_SPOT_LIGHT},
    {"SphericalLink", Element::SphericalLink, KIND_SPHERICAL_LINK},
    {"SphericalPlanLink", Element::SphericalPlanLink, KIND_SPHERICAL_PLAN_LINK},
    {"SpringForce", Element::SpringForce, KIND_SPRING_FORCE},
    {"TimerEvent", Element::TimerEvent, KIND_ELEMENT},
    {"UserEvent", Element::UserEvent, KIND_ELEMENT},
    {"VolBounding", Element::VolBounding, KIND_VOL_BOUNDING},
    {"VolBox", Element::VolBox, KIND_VOL_BOX},
    {"VolCylinder", Element::VolCylinder, KIND_VOL_CYLINDER},
    {"VolGeom", Element::VolGeom, KIND_VOL_GEOM},
    {"VolPlan", Element::VolPlan, KIND_VOL_PLAN},
    {"VolRay", Element::VolRay, KIND_VOL_RAY},
    {"VolRef", Element::VolRef, KIND_VOL_REF},
    {"VolSphere", Element::VolSphere, KIND_VOL_SPHERE},
    {"WindForce", Element::WindForce, KIND_WIND_FORCE},
}};
static_assert(std::is_sorted(ELEMENTS.begin(), ELEMENTS.end(),
                             [](const NamedElement& a, const NamedElement& b) { return a.name < b.name; }));

bool is_id_name(std::string_view name)
{
    return ascii_equal_ignoring_case(name, "id");
}

// Whether a walk about to enter child has met it on its path already: the tree has a ring (an
// element that is its own ancestor), which no edit makes but which must never hold a walk. An
// element as its own child is seen at once; a longer ring is looked for each time the path
// doubles from 64 on, so a deep tree pays little and a ring is met within twice its length.
template <class Path, class NodeOf>
bool repeats_on_path(const Path& path, XmlNode child, NodeOf nodeOf)
{
    if (path.empty())
        return false;
    if (nodeOf(path.back()) == child)
        return true;
    const std::size_t depth = path.size();
    if (depth < 64 || (depth & (depth - 1)) != 0)
        return false;
    for (const auto& entry : path)
        if (nodeOf(entry) == child)
            return true;
    return false;
}

} // namespace

CXmlSceneDocument::Element CXmlSceneDocument::ElementFromName(std::string_view name)
{
    auto it = std::lower_bound(ELEMENTS.begin(), ELEMENTS.end(), name,
                               [](const NamedElement& e, std::string_view n) { return e.name < n; });
    if (it != ELEMENTS.end() && it->name == name)
        return it->element;
    return Element::Unknown;
}

bool CXmlSceneDocument::IsSolidElement(Element e)
{
    return e == Element::Solid || e == Element::SolidCamera || e == Element::SolidDirLight ||
           e == Element::SolidPointLight || e == Element::SolidSpotLight;
}

int CXmlSceneDocument::KindOfElement(Element e)
{
    for (const NamedElement& n : ELEMENTS) {
        if (n.element == e)
            return n.kind;
    }
    return KIND_ELEMENT;
}

CXmlSceneDocument::CXmlSceneDocument()
    : m_fontList(std::make_unique<CFontList>()), m_glyphSource(std::make_unique<CFontGlyphSource>())
{
}

CXmlSceneDocument::~CXmlSceneDocument()
{
    // The scene outlives the document (the player deletes it last): its texts must not keep
    // pointers to the glyph cache and source that go with the document.
    if (!m_scene)
        return;
    for (int i = 0; i < m_scene->GetSolidCount(); ++i) {
        CGeom* geometry = m_scene->GetSolid(i)->GetGeometry();
        if (geometry && geometry->IsKind(KIND_GEOM_TEXT)) {
            static_cast<CGeomText*>(geometry)->SetFontList(nullptr);
            static_cast<CGeomText*>(geometry)->SetDeviceContext(nullptr);
        }
    }
}

// --- the walk

void CXmlSceneDocument::BuildElement(XmlNode root)
{
    if (!root || !m_dom || !m_dom->GetParent(root))
        return;
    const bool outermost = !m_walking;
    if (outermost) {
        m_walking = true;
        // A solid read by an earlier walk may have been removed since.
        m_currentSolid = nullptr;
    }
    // The load's walk files each element as it comes to it; should it not reach them all, the
    // rest are filed at its end.
    const bool filing = outermost && m_unfiledRoot && root == m_unfiledRoot;
    bool skipped = false;

    struct Frame {
        explicit Frame(XmlNode n) : node(n) {}
        XmlNode node;
        XmlNode nextChild = nullptr;
        bool idKnown = false; // id: this element's id as its children see it (their parent id)
        std::string id;
        bool isSolid = false;
        CSolid* solid = nullptr;
    };
    std::vector<Frame> stack;
    stack.emplace_back(root);
    bool entering = true;

    while (!stack.empty()) {
        if (entering) {
            entering = false;
            // The parent id: the parent's id when the parent is an element (used even when empty);
            // none when the parent is the document.
            std::string parentIdText;
            const std::string* parentId = nullptr;
            if (stack.size() > 1) {
                Frame& parentFrame = stack[stack.size() - 2];
                if (!parentFrame.idKnown) {
                    parentFrame.id = GetAttributeText(parentFrame.node, "id");
                    parentFrame.idKnown = true;
                }
                parentId = &parentFrame.id;
            } else {
                XmlNode parent = m_dom->GetParent(root);
                if (m_dom->IsElement(parent)) {
                    parentIdText = GetAttributeText(parent, "id");
                    parentId = &parentIdText;
                }
            }

            Frame& f = stack.back();
            const bool element = m_dom->IsElement(f.node);
            // A new document's element is met once by this walk and cannot be filed yet.
            if (filing && element && m_unfiledRoot)
                m_index.AddFresh(PeekId(f.node), f.node);
            Element e = element ? ElementFromName(m_dom->GetName(f.node)) : Element::Unknown;
            f.isSolid = IsSolidElement(e);
            bool applied = e != Element::Unknown && ReadElement(e, f.node, parentId);
            if (f.isSolid)
                f.solid = applied ? m_currentSolid : FindSceneSolid(GetAttributeText(f.node, "id"));
            if (m_updateState == UPDATE_APPLIED) {
                // The update has found its attribute: nothing below it is read.
                skipped = true;
                stack.pop_back();
                continue;
            }
            f.nextChild = m_dom->GetFirstChild(f.node);
        }

        Frame& f = stack.back();
        if (f.nextChild) {
            XmlNode child = f.nextChild;
            f.nextChild = m_dom->GetNextSibling(child);
            if (repeats_on_path(stack, child, [](const Frame& frame) { return frame.node; }))
                continue;
            stack.emplace_back(child);
            entering = true;
            continue;
        }
        // All children are read: the solid of this element (not whichever solid was read last)
        // gets its body now, or waits for its files.
        if (f.isSolid)
            FinishSolid(f.solid);
        stack.pop_back();
    }

    if (filing && m_unfiledRoot) {
        if (skipped)
            CompleteFiling();
        m_unfiledRoot = nullptr;
        NoteSourceFiled();
    }
    if (outermost)
        m_walking = false;
}

bool CXmlSceneDocument::ReadElement(Element e, XmlNode node, const std::string* parentId)
{
    // Part elements need their parent's id; the document element has none.
    static const std::string none;
    const std::string& pid = parentId ? *parentId : none;
    switch (e) {
    case Element::Scene: return ReadScene(node);
    case Element::Solid: return ReadSolid(node, nullptr);
    case Element::SolidCamera: return ReadSolidCamera(node);
    case Element::SolidDirLight: return ReadSolidDirLight(node, nullptr);
    case Element::SolidPointLight: return ReadSolidPointLight(node, nullptr);
    case Element::SolidSpotLight: return ReadSolidSpotLight(node);
    case Element::DampingForce: return ReadDampingForce(node);
    case Element::ExplodeForce: return ReadExplodeForce(node);
    case Element::GravityForce: return ReadGravityForce(node);
    case Element::WindForce: return ReadWindForce(node);
    case Element::Fog: return ReadFog(node);
    case Element::Limit: return ReadLimit(node);
    default: break;
    }
    if (!parentId)
        return false;
    switch (e) {
    case Element::AxisLink: return ReadAxisLink(node, pid);
    case Element::CylindricalLink: return ReadCylindricalLink(node, pid);
    case Element::SphericalLink: return ReadSphericalLink(node, pid);
    case Element::SphericalPlanLink: return ReadSphericalPlanLink(node, pid);
    case Element::ArchimedeanForce: return ReadArchimedeanForce(node, pid);
    case Element::DampingSolidForce: return ReadDampingSolidForce(node, pid);
    case Element::DragForce: return ReadDragForce(node, pid);
    case Element::RotateForce: return ReadRotateForce(node, pid);
    case Element::ShootForce: return ReadShootForce(node, pid);
    case Element::SpringForce: return ReadSpringForce(node, pid);
    case Element::GeomBlock: return ReadGeomBlock(node, pid);
    case Element::GeomCone: return ReadGeomAxial(node, pid, KIND_GEOM_CONE);
    case Element::GeomCube: return ReadGeomCube(node, pid);
    case Element::GeomCylinder: return ReadGeomAxial(node, pid, KIND_GEOM_CYLINDER);
    case Element::GeomPlan: return ReadGeomPlan(node, pid);
    case Element::GeomSphere: return ReadGeomSphere(node, pid);
    case Element::GeomText: return ReadGeomText(node, pid);
    case Element::GeomURL: return ReadGeomURL(node, pid);
    case Element::VolBounding: return ReadVolBounding(node, pid);
    case Element::VolBox: return ReadVolBox(node, pid);
    case Element::VolCylinder: return ReadVolCylinder(node, pid);
    case Element::VolGeom: return ReadVolGeom(node, pid);
    case Element::VolPlan: return ReadVolPlan(node, pid);
    case Element::VolRay: return ReadVolRay(node, pid);
    case Element::VolSphere: return ReadVolSphere(node, pid);
    case Element::CollideEvent: return ReadCollideEvent(node, pid);
    case Element::ProximityEvent: return ReadProximityEvent(node, pid);
    case Element::TimerEvent: return ReadTimerEvent(node, pid);
    case Element::UserEvent: return ReadUserEvent(node, pid);
    case Element::EnvMap: return ReadEnvMap(node, pid);
    case Element::ParticleSystem: return ReadParticleSystem(node, pid);
    case Element::DeformerSinus: return ReadDeformerSinus(node, pid);
    case Element::GeomRef: return ReadGeomRef(node, pid);
    case Element::VolRef: return ReadVolRef(node, pid);
    case Element::EventRef: return ReadEventRef(node, pid);
    default: return false;
    }
}

bool CXmlSceneDocument::ReadGeomRef(XmlNode, const std::string&)
{
    return false;
}

bool CXmlSceneDocument::ReadVolRef(XmlNode, const std::string&)
{
    return false;
}

bool CXmlSceneDocument::ReadEventRef(XmlNode, const std::string&)
{
    return false;
}

void CXmlSceneDocument::FinishSolid(CSolid* solid)
{
    if (!solid)
        return;
    if (solid->IsLoaded()) {
        solid->BuildVolumeShape();
        solid->CreateBody();
    } else if (!solid->IsSceneWaiting() && m_scene) {
        // One scene count per waiting solid: the download manager lowers it once, when the
        // solid's last file has arrived or its last waiting element went.
        m_scene->AddPendingLoad();
        solid->SetSceneWaiting(true);
    }
}

// --- the id index

template <class Visit>
void CXmlSceneDocument::VisitTree(XmlNode root, Visit visit)
{
    if (!root)
        return;
    // Depth first in document order; the path is kept rather than climbed back through parents,
    // so that a ring cannot turn the walk round for ever.
    // A visit that answers true ends the walk.
    const auto visited = [&visit](XmlNode n) {
        if constexpr (std::is_same_v<std::invoke_result_t<Visit&, XmlNode>, bool>) {
            return visit(n);
        } else {
            visit(n);
            return false;
        }
    };
    std::vector<XmlNode> path{root};
    if (m_dom->IsElement(root) && visited(root))
        return;
    XmlNode next = m_dom->GetFirstChild(root);
    while (!path.empty()) {
        if (next && !repeats_on_path(path, next, [](XmlNode n) { return n; })) {
            if (m_dom->IsElement(next) && visited(next))
                return;
            path.push_back(next);
            next = m_dom->GetFirstChild(next);
            continue;
        }
        if (next) {
            next = m_dom->GetNextSibling(next);
            continue;
        }
        XmlNode done = path.back();
        path.pop_back();
        next = path.empty() ? nullptr : m_dom->GetNextSibling(done);
    }
}

void CXmlSceneDocument::File(XmlNode element, std::uint64_t created, bool announce)
{
    if (m_index.Add(PeekId(element), element, created) && created) {
        ++m_createdCount;
        if (announce)
            OnCreatedFiled(element);
    }
}

void CXmlSceneDocument::Unfile(XmlNode element)
{
    CompleteFiling();
    const CElementIdIndex::Entry* entry = m_index.Find(element);
    if (!entry)
        return;
    if (entry->created) {
        --m_createdCount;
        OnCreatedUnfiled(element);
    }
    m_index.Remove(element);
    m_params.Forget(element);
}

void CXmlSceneDocument::RebuildIdIndexWhileBuilding(std::size_t sizeHint)
{
    m_unfiledRoot = nullptr;
    ClearIdIndexKeepingCreated();
    if (!m_dom || !m_dom->GetDocumentElement())
        return;
    // About one element in every 40 bytes of a scene file (room for at most a million made
    // ahead): the index then grows without moving every element along the way.
    m_index.Reserve(std::min(sizeHint / 40, std::size_t(1) << 20) + m_index.Size());
    m_unfiledRoot = m_dom->GetDocumentElement();
}

void CXmlSceneDocument::CompleteFiling()
{
    if (!m_unfiledRoot)
        return;
    XmlNode root = m_unfiledRoot;
    m_unfiledRoot = nullptr;
    // Some elements are filed already; filing leaves those as they are.
    if (m_dom && m_dom->GetDocumentElement() == root)
        VisitTree(root, [&](XmlNode n) { File(n, 0); });
    NoteSourceFiled();
}

void CXmlSceneDocument::RebuildIdIndex()
{
    m_unfiledRoot = nullptr;
    ClearIdIndexKeepingCreated();
    if (m_dom && m_dom->GetDocumentElement())
        FileTree(m_dom->GetDocumentElement());
    NoteSourceFiled();
}

void CXmlSceneDocument::ClearIdIndexKeepingCreated()
{
    // The elements of the previous document go; created elements stay created (they belong to
    // the document they were made in).
    std::vector<XmlNode> created = GetCreatedElements();
    std::vector<std::uint64_t> numbers;
    numbers.reserve(created.size());
    for (XmlNode node : created)
        numbers.push_back(m_index.Find(node)->created);
    m_index.Clear();
    m_params.Clear();
    m_createdCount = 0;
    // They never stop counting as created: nobody hears of them.
    for (std::size_t i = 0; i < created.size(); ++i)
        File(created[i], numbers[i], false);
    m_sourceElements = 0;
}

void CXmlSceneDocument::ClearIdIndex()
{
    m_unfiledRoot = nullptr;
    for (XmlNode node : GetCreatedElements())
        OnCreatedUnfiled(node);
    m_index.Clear();
    m_params.Clear();
    m_createdCount = 0;
    m_sourceElements = 0;
}

void CXmlSceneDocument::FileCreated(XmlNode element)
{
    CompleteFiling();
    if (element && !m_index.Contains(element))
        File(element, m_nextCreated++);
}

void CXmlSceneDocument::FileTree(XmlNode root)
{
    if (!root || !m_dom)
        return;
    CompleteFiling();
    // Elements filed already stay as they are.
    VisitTree(root, [&](XmlNode n) { File(n, 0); });
}

void CXmlSceneDocument::RefileElement(XmlNode element)
{
    CompleteFiling();
    const CElementIdIndex::Entry* entry = m_index.Find(element);
    if (!entry)
        return;
    const std::uint64_t created = entry->created;
    Unfile(element);
    File(element, created);
}

void CXmlSceneDocument::ForgetTree(XmlNode root)
{
    if (!root || !m_dom)
        return;
    CompleteFiling();
    VisitTree(root, [&](XmlNode n) { Unfile(n); });
}

void CXmlSceneDocument::EndCreated(XmlNode root)
{
    if (!root || !m_dom)
        return;
    CompleteFiling();
    VisitTree(root, [&](XmlNode n) {
        CElementIdIndex::Entry* entry = m_index.Find(n);
        if (entry && entry->created) {
            entry->created = 0;
            --m_createdCount;
            OnCreatedUnfiled(n);
        }
    });
}

std::vector<XmlNode> CXmlSceneDocument::GetCreatedElements() const
{
    // Most documents have created nothing: no walk over an index as large as the scene then.
    if (m_createdCount == 0)
        return {};
    std::vector<std::pair<std::uint64_t, XmlNode>> numbered;
    numbered.reserve(m_createdCount);
    m_index.ForEach([&](const CElementIdIndex::Entry& e) {
        if (e.created)
            numbered.emplace_back(e.created, e.node);
    });
    std::sort(numbered.begin(), numbered.end());
    std::vector<XmlNode> out;
    for (const auto& n : numbered)
        out.push_back(n.second);
    return out;
}

XmlNode CXmlSceneDocument::FindCreatedById(const std::string& id) const
{
    const CElementIdIndex::Entry* first = nullptr;
    m_index.ForEachWithId(id, [&](const CElementIdIndex::Entry& e) {
        if (e.created && (!first || e.created < first->created))
            first = &e;
    });
    return first ? first->node : nullptr;
}

template <class Visit>
CXmlSceneDocument::Climb CXmlSceneDocument::ClimbParents(XmlNode node, Visit visit)
{
    // Brent's method: a ring of parents (a broken tree) meets the marked node within the next lap
    // and ends the climb.
    XmlNode mark = node;
    std::size_t steps = 0, lap = 1;
    // From an element at the deepest level to the top element.
    std::size_t reach = DEPTH_LIMIT;
    for (XmlNode n = node; n; n = m_dom->GetParent(n)) {
        if (reach-- == 0)
            return Climb::OutOfReach;
        if (visit(n))
            return Climb::Visited;
        if (++steps == lap) {
            mark = n;
            lap *= 2;
            steps = 0;
        } else if (m_dom->GetParent(n) == mark) {
            return Climb::Ring;
        }
    }
    return Climb::Top;
}

bool CXmlSceneDocument::IsBelow(XmlNode node, XmlNode start)
{
    return ClimbParents(node, [start](XmlNode n) { return n == start; }) == Climb::Visited;
}

bool CXmlSceneDocument::Precedes(XmlNode a, XmlNode b)
{
    // The paths from the top; the first place they part decides by sibling order.
    auto path = [&](XmlNode n) {
        std::vector<XmlNode> p;
        ClimbParents(n, [&p](XmlNode x) {
            p.push_back(x);
            return false;
        });
        std::reverse(p.begin(), p.end());
        return p;
    };
    const std::vector<XmlNode> pa = path(a), pb = path(b);
    std::size_t i = 0;
    while (i < pa.size() && i < pb.size() && pa[i] == pb[i])
        ++i;
    if (i == pa.size())
        return true; // a is an ancestor of b (or b itself)
    if (i == pb.size())
        return false;
    for (XmlNode s = m_dom->GetNextSibling(pa[i]); s; s = m_dom->GetNextSibling(s))
        if (s == pb[i])
            return true;
    return false;
}

bool CXmlSceneDocument::HoldsScene()
{
    XmlNode root = m_dom ? m_dom->GetDocumentElement() : nullptr;
    if (!root)
        return false;
    if (m_dom->GetName(root) == "Scene")
        return true;
    bool found = false;
    VisitTree(root, [&](XmlNode n) { return found = m_dom->GetName(n) == "Scene"; });
    return found;
}

void CXmlSceneDocument::RefuseNotCreated(const std::string& parentId, const std::string& nodeId)
{
    if (m_dom && m_dom->GetDocumentElement() && FindNodeById(nodeId, m_dom->GetDocumentElement()))
        m_refusal = "cannot append \"" + nodeId + "\" to \"" + parentId + "\": the page did not create \"" + nodeId +
                    "\" (only an element it created and has not built goes in by an append)";
}

bool CXmlSceneDocument::RefuseAppend(XmlNode parent, XmlNode child, const std::string& parentId,
                                     const std::string& nodeId)
{
    // One climb from the parent: does it meet the child, and how deep is the parent?
    std::size_t parentLevel = 0;
    const Climb climb = ClimbParents(parent, [&](XmlNode n) {
        if (n == child)
            return true;
        parentLevel += m_dom->IsElement(n);
        return false;
    });
    const std::string refused = "cannot append \"" + nodeId + "\" to \"" + parentId + "\": ";
    if (climb == Climb::Visited) {
        m_refusal = refused + "the element would contain itself";
        return true;
    }
    // A ring of parents is refused by the DOM itself.
    if (climb == Climb::OutOfReach || (climb == Climb::Top && DeeperThan(child, DEPTH_LIMIT - std::min(parentLevel, DEPTH_LIMIT)))) {
        m_refusal = refused + "it would lie more than " + std::to_string(DEPTH_LIMIT) + " levels deep";
        return true;
    }
    return false;
}

bool CXmlSceneDocument::RefuseChildOf(XmlNode parent, const std::string& what)
{
    std::size_t parentLevel = 0;
    const Climb climb = ClimbParents(parent, [&](XmlNode n) {
        parentLevel += m_dom->IsElement(n);
        return false;
    });
    if (climb != Climb::OutOfReach && parentLevel < DEPTH_LIMIT)
        return false;
    m_refusal = what + ": it would lie more than " + std::to_string(DEPTH_LIMIT) + " levels deep";
    return true;
}

bool CXmlSceneDocument::DeeperThan(XmlNode root, std::size_t levels)
{
    if (levels == 0)
        return true;
    // The path of elements from root; it never grows past levels, so a ring cannot hold the walk.
    std::vector<XmlNode> path{root};
    XmlNode next = m_dom->GetFirstChild(root);
    while (!path.empty()) {
        if (next && !m_dom->IsElement(next)) {
            next = m_dom->GetNextSibling(next);
        } else if (next) {
            if (path.size() == levels)
                return true;
            path.push_back(next);
            next = m_dom->GetFirstChild(next);
        } else {
            XmlNode done = path.back();
            path.pop_back();
            next = path.empty() ? nullptr : m_dom->GetNextSibling(done);
        }
    }
    return false;
}

// --- look-ups

void CXmlSceneDocument::UpdateXMLNodeAttr(const std::string& nodeId, const std::string& attrName,
                                          const std::string& attrValue)
{
    if (!ChargeSceneText(nodeId, attrName, attrValue.size()))
        return;
    BeginAttributeUpdate(nodeId, attrName, attrValue);
    UpdateXMLNode(nodeId);
    m_updateNodeId.clear();
    m_updateAttrName.clear();
    m_updateAttrValue.clear();
    EndAttributeUpdate();
}

bool CXmlSceneDocument::ChargeSceneText(const std::string& nodeId, const std::string& attrName, std::size_t bytes)
{
    // An element that is nowhere takes no text.
    XmlNode element = FindCreatedById(nodeId);
    if (!element && m_dom && m_dom->GetDocumentElement())
        element = FindNodeById(nodeId, m_dom->GetDocumentElement());
    if (!element)
        return false;
    // The text, and the entry that remembers it under its element and attribute.
    const std::size_t cost = bytes + nodeId.size() + attrName.size() + SCENE_TEXT_ENTRY_COST;
    auto [entry, added] = m_sceneTexts.try_emplace({nodeId, attrName});
    if (entry->second.Resize(cost))
        return true;
    if (added)
        m_sceneTexts.erase(entry);
    m_refusal = "cannot update \"" + attrName + "\" of \"" + nodeId + "\": " + CPageBudget::Get().RefusalText();
    return false;
}

void CXmlSceneDocument::ForgetSceneTexts(const std::string& nodeId)
{
    m_sceneTexts.erase(m_sceneTexts.lower_bound({nodeId, std::string()}),
                       m_sceneTexts.lower_bound({nodeId + '\0', std::string()}));
}

bool CXmlSceneDocument::IsCreated(XmlNode element)
{
    CompleteFiling();
    const CElementIdIndex::Entry* entry = element ? m_index.Find(element) : nullptr;
    return entry && entry->created;
}

bool CXmlSceneDocument::DropCreated(XmlNode element)
{
    // An element on a ring of parents (never made by an edit) is left as it is.
    if (!m_dom || !IsCreated(element) || ClimbParents(element, [](XmlNode) { return false; }) == Climb::Ring)
        return false;
    // Appended below another created element, or into the document and not built yet: it leaves
    // that place first, so that nothing refers to it when it is given back.
    if (XmlNode parent = m_dom->GetParent(element)) {
        if (!m_dom->RemoveChild(parent, element))
            return false;
        m_params.Forget(parent);
    }
    ForgetTree(element);
    return true;
}

CXmlSceneDocument::EditHold CXmlSceneDocument::GetEditHold()
{
    CompleteFiling();
    EditHold held;
    held.elements = std::int64_t(m_index.Size()) - std::int64_t(m_sourceElements);
    return held;
}

bool CXmlSceneDocument::RefuseGrowth(const std::string& what, std::size_t elements, std::size_t textBytes)
{
    // What the library spends on a new element beside its texts, and on each byte of a text: it
    // holds texts in UTF-16, and a text that outgrows its room gets a quarter more.
    constexpr std::size_t ELEMENT_COST = 256;
    constexpr std::size_t TEXT_COST = 3;
    const EditHold held = GetEditHold();
    if (elements > 0 && held.elements + std::int64_t(elements) > std::int64_t(PAGE_ELEMENT_LIMIT)) {
        m_refusal = what + ": the page has added " + std::to_string(PAGE_ELEMENT_LIMIT) +
                    " elements to the scene, the most it may";
        return true;
    }
    const std::size_t cost = elements * ELEMENT_COST + std::min(textBytes, PAGE_MEMORY_LIMIT) * TEXT_COST;
    if (held.bytes + std::int64_t(cost) > std::int64_t(PAGE_MEMORY_LIMIT)) {
        m_refusal = what + ": the page's edits would hold more than " + std::to_string(PAGE_MEMORY_LIMIT >> 20) +
                    " MB of the scene's document";
        return true;
    }
    // The document's heap charges the page's budget as it grows: the edit must fit there too,
    // with every other document, text and object of the page.
    if (!CPageBudget::Get().Affords(cost)) {
        m_refusal = what + ": " + CPageBudget::Get().RefusalText();
        return true;
    }
    return false;
}

bool CXmlSceneDocument::RefuseName(const std::string& name, const std::string& what)
{
    if (m_editNames.size() < EDIT_NAME_LIMIT || m_editNames.count(name))
        return false;
    m_refusal = what + ": the page's edits may use at most " + std::to_string(EDIT_NAME_LIMIT) +
                " different element and attribute names";
    return true;
}

bool CXmlSceneDocument::DetachElement(XmlNode element, DetachedElement& detached)
{
    if (!element || !m_dom)
        return false;
    XmlNode parent = m_dom->GetParent(element);
    if (!parent || !m_dom->IsElement(parent))
        return false;
    // Read before the element leaves.
    detached.parentId = PeekId(parent);
    XmlNode grandParent = m_dom->GetParent(parent);
    detached.grandParentId = m_dom->IsElement(grandParent) ? PeekId(grandParent) : std::string();
    detached.kind = ElementFromName(m_dom->GetName(element));
    if (!m_dom->RemoveChild(parent, element))
        return false;
    m_params.Forget(parent);
    ForgetTree(element);
    return true;
}

std::string CXmlSceneDocument::PeekId(XmlNode element)
{
    std::string id;
    if (m_dom)
        m_dom->GetAttribute(element, "id", id);
    return id;
}

XmlNode CXmlSceneDocument::FindNodeById(const std::string& id, XmlNode start)
{
    if (!m_dom || !start)
        return nullptr;
    if (start == m_dom->GetDocumentElement()) {
        // A reference to an element the load's walk has not come to yet.
        CompleteFiling();
        // Ids are nearly always unique: the candidates are the few elements filed under the id.
        XmlNode first = nullptr;
        m_index.ForEachWithId(id, [&](const CElementIdIndex::Entry& e) {
            if (IsBelow(e.node, start) && (!first || Precedes(e.node, first)))
                first = e.node;
        });
        return first;
    }
    XmlNode found = nullptr;
    VisitTree(start, [&](XmlNode n) {
        if (PeekId(n) != id)
            return false;
        found = n;
        return true;
    });
    return found;
}

CSolid* CXmlSceneDocument::FindSceneSolid(const std::string& name)
{
    return m_scene ? m_scene->FindSolid(name.c_str()) : nullptr;
}

CSolid* CXmlSceneDocument::GetOrCreateSolid(XmlNode element, const std::string& id)
{
    if (!m_scene)
        return nullptr;
    if (CSolid* s = FindSceneSolid(id))
        return s;
    if (!element || !m_dom || !m_dom->IsElement(element))
        return nullptr;
    std::unique_ptr<CSolid> solid;
    switch (ElementFromName(m_dom->GetName(element))) {
    case Element::Solid: solid = std::make_unique<CSolid>(id.c_str(), m_scene); break;
    case Element::SolidCamera: solid = std::make_unique<CSolidCamera>(id.c_str(), m_scene); break;
    case Element::SolidDirLight: solid = std::make_unique<CSolidDirLight>(id.c_str(), m_scene); break;
    case Element::SolidPointLight: solid = std::make_unique<CSolidPointLight>(id.c_str(), m_scene); break;
    case Element::SolidSpotLight: solid = std::make_unique<CSolidSpotLight>(id.c_str(), m_scene); break;
    default: return nullptr;
    }
    CSolid* raw = solid.get();
    m_scene->AddSolid(std::move(solid));
    return raw;
}

CSolid* CXmlSceneDocument::FindOwnerSolid(const std::string& parentId)
{
    if (!m_dom)
        return nullptr;
    // The scene's solid of that name when there is one; the element is looked up only to make it.
    if (CSolid* s = FindSceneSolid(parentId))
        return s;
    return GetOrCreateSolid(FindNodeById(parentId, m_dom->GetDocumentElement()), parentId);
}

CEventTarget* CXmlSceneDocument::FindEventOwner(const std::string& name)
{
    if (!m_scene)
        return nullptr;
    if (name == m_scene->GetName())
        return m_scene;
    return FindSceneSolid(name);
}

// --- typed attribute parsers

bool CXmlSceneDocument::ReadAttributeText(XmlNode element, std::string_view name, std::string& text)
{
    text = GetAttributeText(element, name);
    return AcceptAttribute(std::string(name), text);
}

bool CXmlSceneDocument::ReadStringAttribute(XmlNode element, std::string_view name, std::string& out)
{
    std::string text;
    const bool applies = ReadAttributeText(element, name, text);
    // The id is delivered whatever the update state says: an attribute update finds the element's
    // existing objects through it.
    if (is_id_name(name))
        out = text;
    if (!applies || text.empty())
        return false;
    out = std::move(text);
    return true;
}

bool CXmlSceneDocument::ReadBoolAttribute(XmlNode element, std::string_view name, bool& out)
{
    int v = 0;
    if (!ReadIntAttribute(element, name, v))
        return false;
    out = v == 1;
    return true;
}

bool CXmlSceneDocument::ReadIntAttribute(XmlNode element, std::string_view name, int& out)
{
    std::string text;
    if (!ReadAttributeText(element, name, text))
        return false;
    return text_scan_int(text, out);
}

bool CXmlSceneDocument::ReadFloatAttribute(XmlNode element, std::string_view name, float& out)
{
    std::string text;
    if (!ReadAttributeText(element, name, text))
        return false;
    return text_scan_float(text, out);
}

bool CXmlSceneDocument::ReadPointAttribute(XmlNode element, std::string_view name, Point& out)
{
    std::string text;
    if (!ReadAttributeText(element, name, text))
        return false;
    float v[3];
    if (text_scan_floats(text.c_str(), v, 3) != 3)
        return false;
    out = Point(v[0], v[1], v[2]);
    return true;
}

bool CXmlSceneDocument::ReadColorAttribute(XmlNode element, std::string_view name, Color& out)
{
    Point p;
    if (!ReadPointAttribute(element, name, p))
        return false;
    out.Set(p.x, p.y, p.z, 1.0f);
    return true;
}

bool CXmlSceneDocument::ReadMaterialAttribute(XmlNode element, std::string_view name, CAppearance& out)
{
    Point p;
    if (!ReadPointAttribute(element, name, p))
        return false;
    out.SetMaterial(p.x, p.y, p.z);
    return true;
}

bool CXmlSceneDocument::ReadMatrixAttribute(XmlNode element, std::string_view name, float (&out)[9])
{
    std::string text;
    if (!ReadAttributeText(element, name, text))
        return false;
    float v[9];
    if (text_scan_floats(text.c_str(), v, 9) != 9)
        return false;
    std::copy(v, v + 9, out);
    return true;
}

// --- helpers

std::string CXmlSceneDocument::ReadCurrentId(XmlNode node)
{
    std::string id;
    ReadStringAttribute(node, "id", id);
    m_currentNodeId = id;
    return id;
}

void CXmlSceneDocument::RequestFile(const std::string& url, CSceneElement* element, CSolid* owner)
{
    if (!m_player || url.empty())
        return;
    // Counted before the request: a host that delivers at once must find the count to lower.
    if (owner)
        owner->AddPendingLoad();
    m_player->RequestDownload(url, element);
}
