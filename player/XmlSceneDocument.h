#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "math/Color.h"
#include "math/Point.h"
#include "platform/services/PageCharge.h"
#include "player/ElementIdIndex.h"
#include "player/ExtraParamIndex.h"
#include "player/SceneDocument.h"
#include "player/XmlDom.h"

class CAppearance;
class CDeformer;
class CEvent;
class CEventTarget;
class CForce;
class CGeom;
class CLink;
class CSceneElement;
class CSceneSetting;
class CFontList;
class CGlyphOutlineSource;
class CSolid;
class CSolidCamera;
class CSolidDirLight;
class CSolidLight;
class CVol;

// The part of a scene document that every DOM binding shares: the walk over the document, the
// look-ups by id, the typed attribute parsers and the element readers. They reach the document only
// through the CXmlDom adapter; a binding supplies the adapter, its parser and loading, its
// attribute-update policy, its factories and the few readers that behave differently in it.
class CXmlSceneDocument : public CSceneDocument {
public:
    // The elements the readers know, one per element name.
    enum class Element {
        Unknown,
        Scene,
        Solid,
        SolidCamera,
        SolidDirLight,
        SolidPointLight,
        SolidSpotLight,
        AxisLink,
        CylindricalLink,
        SphericalLink,
        SphericalPlanLink,
        ArchimedeanForce,
        DampingForce,
        DampingSolidForce,
        DragForce,
        ExplodeForce,
        GravityForce,
        RotateForce,
        ShootForce,
        SpringForce,
        WindForce,
        GeomBlock,
        GeomCone,
        GeomCube,
        GeomCylinder,
        GeomPlan,
        GeomSphere,
        GeomText,
        GeomURL,
        VolBounding,
        VolBox,
        VolCylinder,
        VolGeom,
        VolPlan,
        VolRay,
        VolSphere,
        Fog,
        Limit,
        CollideEvent,
        ProximityEvent,
        TimerEvent,
        UserEvent,
        EnvMap,
        ParticleSystem,
        DeformerSinus,
        // The control's reference elements: this binding builds nothing for them, but removing
        // one removes the owner's object of its family.
        GeomRef,
        VolRef,
        EventRef,
    };
    // Names are compared exactly, letter case included.
    static Element ElementFromName(std::string_view name);
    static bool IsSolidElement(Element e);
    // The element kind code of the class an element name creates; KIND_ELEMENT for none.
    static int KindOfElement(Element e);

    // How many elements a page's edits may add to the document beyond those of its source
    // (created elements, whether appended and built or not, and new parameters); past it, the
    // call that would make one more is refused.
    static constexpr std::size_t PAGE_ELEMENT_LIMIT = 100000;
    // How many bytes the documents a page edits may hold beyond what loading them took: the
    // elements, names and texts its edits add. The XML library keeps a document's memory until
    // the document goes and reuses within it what edits give back, so this is measured on the
    // documents' own heaps, as the library holds it, not as the sum of the texts (a text set and
    // cleared again leaves its room behind, held by the empty text). Past it, a call that would
    // add an element or text is refused. PAGE_ELEMENT_LIMIT plain elements fit well within it.
    static constexpr std::size_t PAGE_MEMORY_LIMIT = std::size_t(128) << 20;
    // What the page's edits hold: the elements beyond the sources' (PAGE_ELEMENT_LIMIT) and the
    // bytes beyond what loading took (PAGE_MEMORY_LIMIT). Removing elements lowers the first;
    // the second only grows, as the documents' heaps do, but edits reuse what they gave back.
    struct EditHold {
        std::int64_t elements = 0;
        std::int64_t bytes = 0;
    };
    virtual EditHold GetEditHold();
    // How many levels deep the node operations reach: an edit that would put an element deeper
    // in its tree (an append, a new parameter) is refused.
    static constexpr std::size_t DEPTH_LIMIT = 256;
    // How many different element and attribute names a page's edits may use over the document's
    // life (CreateNode's types, SetAttribute's names): the XML library keeps every name of a
    // document until the document goes, in a table that grows slower to search as it fills.
    static constexpr std::size_t EDIT_NAME_LIMIT = 4096;

    ~CXmlSceneDocument() override;

    // Rebuilds the element with only the named attribute applied, once, with the new value (see
    // CSceneDocument::AcceptAttribute); the document is back to loaded afterwards, so a later
    // rebuild reads every attribute and finds the objects the first build made in their owners.
    // The text lives in the scene only (a text geometry keeps its text, whatever the document
    // says): it is charged to the page's budget under its element and attribute until another
    // update of the same replaces it, the element is removed or the scene is emptied; an update
    // the budget cannot afford is refused and changes nothing.
    void UpdateXMLNodeAttr(const std::string& nodeId, const std::string& attrName,
                           const std::string& attrValue) final;

    // Builds one element and everything below it, depth first in document order.
    void BuildElement(XmlNode node);

    // The first element in document order, from start, whose id equals id exactly; an element
    // without id counts as having the empty id. Null when none. From the document element it is
    // answered by the id index, at a cost that does not grow with the document; an element more
    // than DEPTH_LIMIT levels deep (only a loaded document holds one) is out of its reach.
    virtual XmlNode FindNodeById(const std::string& id, XmlNode start);
    // The first element that CreateNode made, in creation order, whose id equals id; null when
    // none. A created element stops counting as created once it was appended to the document and
    // built, or removed (it is then found in the document, or not at all).
    XmlNode FindCreatedById(const std::string& id) const;
    // How many elements the id index holds, and how many of them count as created (for tests and
    // diagnostics: a page that creates and removes elements keeps both flat).
    std::size_t GetIndexedCount() const { return m_index.Size(); }
    std::size_t GetCreatedCount() const { return m_createdCount; }
    // How many children the look-ups of parameters have looked through (tests and diagnostics: a
    // page that sets many parameters of one element keeps it near their number).
    std::size_t GetParamScans() const { return m_params.GetScanned(); }
    // The owner rule: the scene's solid of that name, else a new empty solid of the class that
    // element's name selects (added to the scene). Null without scene, for an empty id, or when
    // element is not a solid element.
    CSolid* GetOrCreateSolid(XmlNode element, const std::string& id);
    // The scene when name is the scene's name, else the scene's solid of that name.
    CEventTarget* FindEventOwner(const std::string& name);
    CSolid* GetCurrentSolid() const { return m_currentSolid; }
    CXmlDom* GetDom() const { return m_dom; }

    // Typed attribute parsers: true when the attribute is present, accepted in the current update
    // state and in its syntax; the output is written only then (ReadStringAttribute of "id" also
    // delivers the raw text when it answers false).
    bool ReadBoolAttribute(XmlNode element, std::string_view name, bool& out);
    bool ReadIntAttribute(XmlNode element, std::string_view name, int& out);
    bool ReadFloatAttribute(XmlNode element, std::string_view name, float& out);
    bool ReadPointAttribute(XmlNode element, std::string_view name, Point& out);
    bool ReadColorAttribute(XmlNode element, std::string_view name, Color& out);
    bool ReadMaterialAttribute(XmlNode element, std::string_view name, CAppearance& out);
    bool ReadMatrixAttribute(XmlNode element, std::string_view name, float (&out)[9]);
    bool ReadStringAttribute(XmlNode element, std::string_view name, std::string& out);

protected:
    CXmlSceneDocument();

    // --- supplied by the binding

    // The attribute's text as the DOM holds it, whatever the update state; the binding decides
    // what reading a missing attribute does to the document.
    virtual std::string GetAttributeText(XmlNode element, std::string_view name) = 0;
    // The one read of every typed parser: text receives the attribute as read, and the answer says
    // whether it applies in the current update state (an update may replace the text). The update
    // states are applied here and only here, so a binding whose DOM read already applies them
    // overrides this, and nothing filters the text a second time. The default reads
    // GetAttributeText and asks CSceneDocument::AcceptAttribute, which compares the element being
    // applied (m_currentNodeId) with the update's target; on refusal text stays as read.
    virtual bool ReadAttributeText(XmlNode element, std::string_view name, std::string& text);

    // Factories: find the object of that name in its owner, or make and attach it. Null when the
    // owner is missing, the name is unknown, or the name is held by an object of another class.
    // These defaults find objects in their owners only (SceneFactories.cpp); a binding with other
    // rules (registries, references) overrides them and makes objects with the helpers below.
    virtual CGeom* CreateGeometry(XmlNode node, const std::string& id, const std::string& parentId);
    virtual CVol* CreateVolume(XmlNode node, const std::string& id, const std::string& parentId);
    virtual CForce* CreateSolidForce(XmlNode node, const std::string& id, const std::string& parentId);
    virtual CLink* CreateLink(XmlNode node, const std::string& id, const std::string& parentId);
    virtual CDeformer* CreateDeformer(XmlNode node, const std::string& id, const std::string& parentId);
    virtual CEvent* CreateEvent(XmlNode node, const std::string& id, const std::string& parentId);
    virtual CForce* CreateSceneForce(XmlNode node, const std::string& id);
    // A new Limit is not filed here: ReadLimit files it once its box is known (FileSetting).
    virtual CSceneSetting* CreateSetting(XmlNode node, const std::string& id);
    virtual void FileSetting(CSceneSetting* setting);

    // Makers of the factories: a new object of the element's class (null for another element),
    // and the attaching rules every binding keeps.
    std::unique_ptr<CGeom> NewGeometry(Element e, const std::string& id);
    std::unique_ptr<CVol> NewVolume(Element e, const std::string& id);
    std::unique_ptr<CEvent> NewEvent(Element e, const std::string& id);
    // Replaces the owner's geometry; the previous one leaves the download waiters and goes.
    CGeom* AttachGeometry(CSolid* owner, std::unique_ptr<CGeom> geometry);
    // Gives the event to its owner. The scene files and owns its own events; a solid owns its
    // events, the scene files a solid's timer, collide and proximity events and counts its user
    // events; a reference is neither filed nor counted.
    CEvent* AttachEvent(CEventTarget* owner, std::unique_ptr<CEvent> event);
    // Whether an existing event is of the class that element e makes.
    static bool IsEventOfElement(const CEvent* event, Element e);

    // Readers that differ between bindings.
    virtual bool ReadSolid(XmlNode node, CSolid* solid) = 0;
    virtual bool ReadSolidCamera(XmlNode node) = 0;
    virtual bool ReadTimerEvent(XmlNode node, const std::string& parentId) = 0;
    // The reference elements; by default they build nothing.
    virtual bool ReadGeomRef(XmlNode node, const std::string& parentId);
    virtual bool ReadVolRef(XmlNode node, const std::string& parentId);
    virtual bool ReadEventRef(XmlNode node, const std::string& parentId);

    // --- shared readers (each returns true when it applied its object)

    // Dispatches to the element's reader; parentId is null for the document element. A binding
    // that builds nothing for some element of the vocabulary answers false for it here.
    virtual bool ReadElement(Element e, XmlNode node, const std::string* parentId);
    // The attributes every solid reads (mass to inertiaMatrix), applied to the given solid, which
    // becomes the current solid.
    void ReadSolidAttributes(XmlNode node, CSolid* solid);
    // Announces the element's id and answers the solid its attributes go to: the given one, else
    // the plain solid the id names (found or made); null when the id is held by another class.
    CSolid* SolidToRead(XmlNode node, CSolid* solid);
    // The camera the element names (found or made) with the attributes both bindings read for a
    // camera applied: orientation, targetPoint, direction, headLight. Null when the id names none.
    CSolidCamera* ReadCameraAttributes(XmlNode node);
    // The last step of a camera reader: the camera's drawing is made again and the element reads
    // as a solid (ReadSolid) into it.
    bool FinishCamera(XmlNode node, CSolidCamera* camera);
    bool ReadScene(XmlNode node);
    bool ReadSolidDirLight(XmlNode node, CSolidDirLight* light);
    bool ReadSolidPointLight(XmlNode node, CSolidLight* light);
    bool ReadSolidSpotLight(XmlNode node);
    bool ReadLightAttributes(XmlNode node, CSolidLight* light);

    bool ReadAxisLink(XmlNode node, const std::string& parentId);
    bool ReadCylindricalLink(XmlNode node, const std::string& parentId);
    bool ReadSphericalLink(XmlNode node, const std::string& parentId);
    bool ReadSphericalPlanLink(XmlNode node, const std::string& parentId);
    bool ReadArchimedeanForce(XmlNode node, const std::string& parentId);
    bool ReadDampingForce(XmlNode node);
    bool ReadDampingSolidForce(XmlNode node, const std::string& parentId);
    bool ReadDragForce(XmlNode node, const std::string& parentId);
    bool ReadExplodeForce(XmlNode node);
    bool ReadGravityForce(XmlNode node);
    bool ReadRotateForce(XmlNode node, const std::string& parentId);
    bool ReadShootForce(XmlNode node, const std::string& parentId);
    bool ReadSpringForce(XmlNode node, const std::string& parentId);
    bool ReadWindForce(XmlNode node);

    bool ReadGeomBlock(XmlNode node, const std::string& parentId);
    bool ReadGeomAxial(XmlNode node, const std::string& parentId, int kind);
    bool ReadGeomCube(XmlNode node, const std::string& parentId);
    bool ReadGeomPlan(XmlNode node, const std::string& parentId);
    bool ReadGeomSphere(XmlNode node, const std::string& parentId);
    bool ReadGeomText(XmlNode node, const std::string& parentId);
    bool ReadGeomURL(XmlNode node, const std::string& parentId);
    bool ReadEnvMap(XmlNode node, const std::string& parentId);

    bool ReadVolBounding(XmlNode node, const std::string& parentId);
    bool ReadVolBox(XmlNode node, const std::string& parentId);
    bool ReadVolCylinder(XmlNode node, const std::string& parentId);
    bool ReadVolGeom(XmlNode node, const std::string& parentId);
    bool ReadVolPlan(XmlNode node, const std::string& parentId);
    bool ReadVolRay(XmlNode node, const std::string& parentId);
    bool ReadVolSphere(XmlNode node, const std::string& parentId);

    bool ReadFog(XmlNode node);
    bool ReadLimit(XmlNode node);

    CEvent* ReadEventAttributes(XmlNode node, const std::string& parentId);
    bool ReadCollideEvent(XmlNode node, const std::string& parentId);
    bool ReadProximityEvent(XmlNode node, const std::string& parentId);
    bool ReadUserEvent(XmlNode node, const std::string& parentId);

    bool ReadParticleSystem(XmlNode node, const std::string& parentId);
    bool ReadDeformerSinus(XmlNode node, const std::string& parentId);

    // --- helpers shared by readers, factories and node operations

    // Reads "id" and announces it as the element being applied; answers the id.
    std::string ReadCurrentId(XmlNode node);
    // The owner solid of a part element: the solid named by its parent element's id.
    CSolid* FindOwnerSolid(const std::string& parentId);
    // The solid of that name in the scene (first in scene order).
    CSolid* FindSceneSolid(const std::string& name);
    // After a geometry element: the owner's drawable is rebuilt, except during the first load.
    void RefreshOwnerDrawable(const std::string& parentId);
    // Asks the player for a file an element waits for; the owner solid counts one pending load.
    void RequestFile(const std::string& url, CSceneElement* element, CSolid* owner);
    // The solid's step after its element: its body when nothing is pending, else the scene waits.
    void FinishSolid(CSolid* solid);
    // The id of an element as the DOM holds it now, without reading side effects.
    std::string PeekId(XmlNode element);
    // The id index, kept by every edit: every element of the current document and every created
    // element, filed under its id. Load files the new document (RebuildIdIndex); a binding files
    // what it creates (FileCreated, FileTree for other new elements), refiles an element whose
    // id it set (RefileElement), forgets what it removes (ForgetTree) and marks what it appended
    // and built (EndCreated).
    void RebuildIdIndex();
    // As RebuildIdIndex, except that the document's elements are filed by the next walk that
    // builds from the document element, as it reads them: a large document is then walked once
    // instead of twice. Whatever needs the index before that walk has filed everything files
    // the rest first. sizeHint: the source's length in bytes, to size the index up front.
    void RebuildIdIndexWhileBuilding(std::size_t sizeHint);
    // Empties the index, created elements included (a binding whose DOM frees them on reload).
    void ClearIdIndex();
    // How many of the indexed elements count as the source's, for a binding that knows better
    // than the last filing (content that the page's edits have added to before).
    void SetSourceElementCount(std::size_t count) { m_sourceElements = count; }
    void FileCreated(XmlNode element);
    void FileTree(XmlNode root);
    void RefileElement(XmlNode element);
    void ForgetTree(XmlNode root);
    void EndCreated(XmlNode root);
    // Whether node is start or lies below it (start: the document element, for "in the current
    // document").
    bool IsBelow(XmlNode node, XmlNode start);
    // Whether the current document has a Scene element (the document element, as a rule).
    bool HoldsScene();
    // AppendChild's guard: true, with the refusal the page is told, when child is parent itself
    // or one of its ancestors, so that the append would make child contain itself, or when the
    // append would put an element of child's tree more than DEPTH_LIMIT levels deep.
    bool RefuseAppend(XmlNode parent, XmlNode child, const std::string& parentId, const std::string& nodeId);
    // AppendChild's answer to a child that no created element has the id of: an element of the
    // document by that id (the document element, a loaded solid) is refused with the reason, as
    // only what the page created goes in by an append; an id that names nothing is no call.
    void RefuseNotCreated(const std::string& parentId, const std::string& nodeId);
    // The guard of an edit that makes a new element below parent: true, with the refusal (what
    // the call would have done, and why), when that element would lie more than DEPTH_LIMIT levels
    // deep.
    bool RefuseChildOf(XmlNode parent, const std::string& what);
    // Every created element, in creation order.
    std::vector<XmlNode> GetCreatedElements() const;
    // An element started or stopped counting as created (filed by CreateNode; appended and built,
    // forgotten, or the index cleared), for a binding that keeps count of where they live. Each
    // start is matched by one stop.
    virtual void OnCreatedFiled(XmlNode element) { (void)element; }
    virtual void OnCreatedUnfiled(XmlNode element) { (void)element; }
    // Removes the scene object that the element (name, id) created from its owner and deletes it;
    // the owner is named by parentId (grandParentId for an environment map). False when the name
    // has no scene part.
    bool RemoveSceneObject(Element e, const std::string& nodeId, const std::string& parentId,
                           const std::string& grandParentId);
    // What removing an element from the scene needs once the element has left the DOM: its kind
    // and the ids of its parent and grandparent as the DOM held them (empty when missing).
    struct DetachedElement {
        Element kind = Element::Unknown;
        std::string parentId;
        std::string grandParentId;
    };
    // A created element the page removes before it was ever built: taken out of whatever holds it
    // and forgotten with everything below it, with no scene object to remove. False, with nothing
    // changed, for any other element or a refusal; the binding then gives the element back.
    bool DropCreated(XmlNode element);
    // Whether element counts as created (made by CreateNode, not yet appended and built).
    bool IsCreated(XmlNode element);
    // Whether the page may add `elements` elements and `textBytes` bytes of names and text to
    // the document; when not, the call is refused with what it would have done and why (see
    // PAGE_ELEMENT_LIMIT and PAGE_MEMORY_LIMIT). Charged before anything is made.
    bool RefuseGrowth(const std::string& what, std::size_t elements, std::size_t textBytes);
    // What a scene-only text of UpdateXMLNodeAttr costs beside its bytes: the entry that keeps
    // its charge under its element and attribute.
    static constexpr std::size_t SCENE_TEXT_ENTRY_COST = 128;
    // Charges the text an attribute update leaves in the scene, in place of what an earlier
    // update of the element's attribute was charged; false, with the refusal and nothing
    // changed, when the page's budget cannot afford it, or when no element has that id.
    bool ChargeSceneText(const std::string& nodeId, const std::string& attrName, std::size_t bytes);
    // The element's scene-only texts are gone (the element was removed), or all of them (the
    // scene was emptied).
    void ForgetSceneTexts(const std::string& nodeId);
    void ForgetAllSceneTexts() { m_sceneTexts.clear(); }
    // The same for an element or attribute name an edit would bring (see EDIT_NAME_LIMIT);
    // NoteName records it once the edit is done.
    bool RefuseName(const std::string& name, const std::string& what);
    void NoteName(const std::string& name) { m_editNames.insert(name); }
    // Takes element out of the DOM, then out of the id index: the DOM first, so that when it
    // refuses the scene keeps its object too. False, with nothing changed, for the document
    // element (it stands in the document itself; removing it is not a scene edit) or a refusal.
    bool DetachElement(XmlNode element, DetachedElement& detached);
    // The first ExtraParam child of element named name (null: none), from the index of parameters.
    XmlNode FindExtraParam(XmlNode element, const std::string& name) { return m_dom ? m_params.Find(*m_dom, element, name) : nullptr; }
    // The element's parameter of that name is param now (added, or put in place of the old one).
    void NoteExtraParam(XmlNode element, const std::string& name, XmlNode param) { m_params.Note(element, name, param); }
    // Something may have changed the element's parameters (an append below it, a "name" set on
    // a child): they are looked for again.
    void ParamsMayHaveChanged(XmlNode element) { m_params.Forget(element); }
    // An element about to be deleted no longer waits for its download.
    void ForgetDownloads(CSceneElement* element);

    // The text geometries' shared glyph cache and outline source (no window needed).
    CFontList* GetFontList() const { return m_fontList.get(); }
    CGlyphOutlineSource* GetGlyphSource() const { return m_glyphSource.get(); }

    CXmlDom* m_dom = nullptr;         // the binding's adapter
    CSolid* m_currentSolid = nullptr; // not owned
    bool m_walking = false;           // inside BuildElement
    // A Limit made by the factory, owned here until ReadLimit files it with the scene.
    std::unique_ptr<CSceneSetting> m_unfiledSetting;

private:
    // Visits root and every element below it in document order, until a visit answers true (if
    // it answers at all); an element met again on its own path (a ring) is passed over.
    template <class Visit>
    void VisitTree(XmlNode root, Visit visit);
    // How a climb through the parents ended.
    enum class Climb { Visited, Top, Ring, OutOfReach };
    // Calls visit for node and each ancestor up to the top, until visit answers true (Visited);
    // Top at the top, Ring where the parents turn out to form a ring, OutOfReach when node lies
    // more than DEPTH_LIMIT levels deep (a climb costs as much however deep a document is).
    template <class Visit>
    Climb ClimbParents(XmlNode node, Visit visit);
    // Whether the tree of root (root counting as level 1) holds an element deeper than levels.
    bool DeeperThan(XmlNode root, std::size_t levels);
    // announce: a created element is new to the index (OnCreatedFiled).
    void File(XmlNode element, std::uint64_t created, bool announce = true);
    void Unfile(XmlNode element);
    // Empties the index but for the created elements, which keep their numbers.
    void ClearIdIndexKeepingCreated();
    // Files what the load's walk has not filed yet (see RebuildIdIndexWhileBuilding).
    void CompleteFiling();
    // The source's document is filed: what the index holds beyond the created elements is the
    // source's, and what the page adds from now on counts against PAGE_ELEMENT_LIMIT.
    void NoteSourceFiled() { m_sourceElements = m_index.Size() - m_createdCount; }
    // Whether a comes before b in document order (both below the same root).
    bool Precedes(XmlNode a, XmlNode b);

    std::unique_ptr<CFontList> m_fontList;
    std::unique_ptr<CGlyphOutlineSource> m_glyphSource;

    // Every element of the current document and every created element, filed under its id with
    // its creation number while CreateNode's element still counts as created (else 0).
    CElementIdIndex m_index;
    std::uint64_t m_nextCreated = 1;
    std::size_t m_createdCount = 0;
    // The document element whose tree the load's walk still files (null once all is filed).
    XmlNode m_unfiledRoot = nullptr;
    // How many of the indexed elements came from the source (see NoteSourceFiled).
    std::size_t m_sourceElements = 0;
    // The names the page's edits have used.
    std::unordered_set<std::string> m_editNames;
    // The parameters of the elements a parameter call asked for.
    CExtraParamIndex m_params;
    // The page's budget's charges for the texts attribute updates left in the scene, by element
    // id and attribute name.
    std::map<std::pair<std::string, std::string>, CPageCharge> m_sceneTexts;
};
