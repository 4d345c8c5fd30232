#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "hosts/activex/MSXMLDom.h"
#include "platform/html/HtmlInterfaces.h"
#include "platform/html/XmlDomDocument.h"
#include "platform/win32/Win32.h"
#include "player/XmlSceneDocument.h"

class CPageDocument;
class CPageElement;
class CPageWindow;
class CTimerEvent;
class CXmlIsland;

// The control's scene document: the scene lives in an XML data island of the page that hosts the
// control, one the page holds (found by the source id) or "internalXMLTag", which the document
// inserts at the start of the page's root element and loads the source path into. It shares the
// element readers with the plug-in's document; what differs lives here:
// - a missing attribute reads as empty and is not added to the element;
// - the read applies the attribute-update states itself (ReadAttributeText), so an update
//   reaches the reader once, with its new value;
// - the solid reader holds the simulation clock while it applies a solid, the camera reader also
//   reads "target" and "fieldOfView", timer events run on the page window directly, and the
//   reference elements GeomRef, VolRef and EventRef build reference objects;
// - ArchimedeanForce builds nothing;
// - a finished build gets a Limit and a camera when the scene has none.
class CMSXMLSceneDocument : public CXmlSceneDocument {
public:
    static constexpr const char* kInternalIslandId = "internalXMLTag";

    CMSXMLSceneDocument();
    ~CMSXMLSceneDocument() override;

    // The page that hosts the control, as its container hands it out (one reference held; null:
    // the control has no container), and the control's window, which owns the parse-error message
    // boxes. A page that has closed since reads as none.
    void SetPage(IHTMLDocument2* page) { m_page = ComPtr<IHTMLDocument2>(page); }
    void SetWindow(HWND window) { m_window = window; }

    // Finds the island (inserting and loading "internalXMLTag" for a source path) and builds its
    // scene. A page without the island, a source that does not load or a malformed island (one
    // message box "XML Error line N, column C of broken.xml") leave the scene empty and answer
    // false. The scene object is
    // kept, emptied, since the player owns it; without one nothing is built.
    bool Load() override;
    // Cancels the scene's page timers on the page window, then clears and re-initialises it;
    // forgets the created elements. False without a scene (the player gives its own).
    bool ResetScene() override;

    // Node operations of the page scripts on the island's DOM. An id that names nothing, or an
    // edit the DOM refuses, changes neither the island nor the scene.
    void AppendChild(const std::string& parentId, const std::string& nodeId) override;
    void CreateNode(const std::string& nodeType, const std::string& nodeId) override;
    void RemoveXMLNode(const std::string& nodeId) override;
    void SetAttribute(const std::string& nodeId, const std::string& attributeName,
                      const std::string& attributeValue) override;
    void UpdateXMLNode(const std::string& nodeId) override;
    std::string GetExtraParam(const std::string& nodeId, const std::string& param) override;
    void SetExtraParam(const std::string& parent, const std::string& paramName,
                       const std::string& paramText) override;

    // What the page's edits hold in every island this document has bound while the island keeps
    // that content: the bound island's as its index and heap show it, the others' as they were
    // left. Binding an island again, or another, does not start the count afresh.
    EditHold GetEditHold() override;

    // A created element of that id (the first made), else the island's first element of that id.
    XmlNode FindNodeById(const std::string& id);
    XmlNode FindNodeById(const std::string& id, XmlNode start) override;
    CMSXMLDom& GetMSXMLDom() { return m_msdom; }

protected:
    std::string GetAttributeText(XmlNode element, std::string_view name) override;
    bool ReadAttributeText(XmlNode element, std::string_view name, std::string& text) override;

    bool ReadElement(Element e, XmlNode node, const std::string* parentId) override;
    bool ReadSolid(XmlNode node, CSolid* solid) override;
    bool ReadSolidCamera(XmlNode node) override;
    bool ReadTimerEvent(XmlNode node, const std::string& parentId) override;
    bool ReadGeomRef(XmlNode node, const std::string& parentId) override;
    bool ReadVolRef(XmlNode node, const std::string& parentId) override;
    bool ReadEventRef(XmlNode node, const std::string& parentId) override;

private:
    // What the page's edits had added to an island's content when this document left it.
    struct IslandEdits {
        CXmlDomDocument* island;       // not owned: a data island of the page
        std::uint64_t generation;      // the content the figures are of
        std::size_t sourceElements;    // its elements when this document first bound it
        std::int64_t addedElements = 0;
    };

    // Depth-first over the page's elements: the first "XML" island with this id, or null.
    static CXmlIsland* FindIslandElement(CPageElement& start, const std::string& id);
    // Points the adapter and the id index at the island's current content; what the page's
    // edits added to it before, and to the other islands still as they were left, stays counted.
    void BindIsland(CXmlDomDocument& xml);
    // Before the index forgets the created elements: those that never went into the island are
    // given back to it (nothing could name them again), and what the edits added is noted.
    void LeaveIsland();
    // The message box of a scene text that does not parse: its line, column and file (or island),
    // reason and failing text.
    void ShowParseError(const XmlParseError& error, const std::string& islandId);
    bool FinishScene();
    // Points every reference at what its name finds now: after a build (a target that came later),
    // and after every edit (a target deleted or built again).
    void ResolveReferences();
    // The live page behind the page object; null when there is none or it has closed.
    CPageDocument* Page() const;
    CPageWindow* PageWindow() const;
    void CancelPageTimers(CTimerEvent& timer);
    // The created elements are nodes of the island's content; content loaded since frees them.
    void DropStaleNodes();
    // Gives back the elements an edit took out of the island, unless a walk is reading: nothing
    // names them any more (page scripts that hold one keep it, see CXmlDomDocument).
    void ReleaseRemovedElements();

    ComPtr<IHTMLDocument2> m_page;
    HWND m_window = nullptr;
    CMSXMLDom m_msdom;
    // Taken out of the island by an edit and not yet given back.
    std::vector<XmlNode> m_removedElements;
    // The islands this document has bound, and what the edits hold in those it is not bound to.
    std::vector<IslandEdits> m_islands;
    EditHold m_otherIslands;
    bool m_islandIndexed = false; // the index holds the bound island's content
};
